// Private to the medium: the sweeps of one call as their threads see them. The job (arrays,
// levels, plan), the units of its streams and when each may run, the work of one unit, and the
// threads that carry the units through. sweep_plan.h says what a sweep is and why these rules
// are enough.
#pragma once

#include "medium/stencil_kernel.h"
#include "medium/sweep.h"
#include "medium/sweep_plan.h"

#include <functional>
#include <vector>

// The sweeps of one call. Sweep k holds levels k * plan.depth ... on, each sweep's levels
// counted from 0 in its plan.
struct SweepJob {
    StencilKernel kernel;
    float* current;  // the roles before the first sweep
    float* other;
    int gatherColumn;
    const std::vector<SweepLevel>* levels;
    SweepPlan plan;                       // of every sweep; the last may run fewer levels
    std::vector<bool> overwritesCurrent;  // per level, from sweepOverwritesCurrent
};

// Sweeps in the job, and the levels of one of them.
int sweepCount(const SweepJob& job);
int sweepLevels(const SweepJob& job, int sweep);

// Units of a sweep on each of its streams: front positions times levels.
int sweepUnits(const SweepJob& job, int sweep);

// A stream runs its units in the order of this index: front positions, then levels.
constexpr int unitOf(int front, int level, int levels)
{
    return front * levels + level;
}
constexpr int frontOf(int unit, int levels)
{
    return unit / levels;
}
constexpr int levelOf(int unit, int levels)
{
    return unit % levels;
}

// The count of units that each of the five streams around a tile in the sweep before (streams
// 2t - 2 ... 2t + 2 of tile t, those inside the plan) must have finished before the tile's
// units at front position front may run: every level of the sweep before through plane
// front + 2, which that front's units read or overwrite.
int sweepUnitsNeededBefore(const SweepJob& job, int sweep, int front);

// Whether the next unit of a stream in a sweep may run, given the units that every stream of
// every sweep has finished (finished(sweep, stream), streams 0 ... sweepStreams - 1): a tile's
// when the streams around it in the sweep before have finished sweepUnitsNeededBefore; a seam's
// when both tiles beside it have finished every unit before it. False once the stream is done.
bool sweepUnitMayRun(const SweepJob& job, const std::function<int(int sweep, int stream)>& finished,
                     int sweep, int stream);

// The unit of a sweep's level at front position front on the rows of stream (a tile or a
// seam), if its plane lies inside and it has rows there: its gather, its source, its step, and
// the next level's source on the array it wrote. It may run once sweepUnitMayRun says so and
// the stream has finished every unit before it.
void sweepStreamUnit(const SweepJob& job, int sweep, int stream, int front, int level);

// Runs every unit of the job on stepThreadCount() threads. Each thread takes the next tile no
// one has taken, those of the earlier sweeps first, and runs it from its first unit to its
// last, and after each unit the seams beside it as far as they can go; a tile waits only where
// it outruns the streams around it in the sweep before. Threads left without a tile help the
// unfinished tiles with their seams. The calling thread runs work, if given, first, then takes
// tiles. When it returns, work and the sweeps are all done.
void sweepInParallel(const SweepJob& job, const std::function<void()>& work);

// The bytes a tile's levels in flight may take on this machine: SWEEP_TILE_BYTES_PER_L2_BYTE
// times a core's L2, or SWEEP_TILE_BYTES where the system does not say.
long long sweepTileBytes();

// sweepCubeWith for depths of 2 and more with the job's units run by runUnits, which must run
// every unit of the job in an order that sweepUnitMayRun allows: the threads (sweepInParallel),
// or a test's order. The plan is made for threads threads.
void sweepCubeWithRunner(StencilKernel kernel, float*& current, float*& other, int n,
                         int gatherColumn, const std::vector<SweepLevel>& levels, int depth,
                         int threads, const std::function<void(const SweepJob& job)>& runUnits);
