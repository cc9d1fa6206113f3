// Private to the medium: the sweeps of one call as units of work. The job (arrays, levels,
// plan), the units of its streams, the one rule of when each may run, and the work of one unit.
// sweep_plan.h says what a sweep is and why the rule is enough.
#pragma once

#include "medium/stencil_kernel.h"
#include "medium/sweep.h"
#include "medium/sweep_plan.h"

#include <algorithm>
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

// What the next unit of a stream waits for: nothing (ready), or one stream of one sweep to have
// finished a count of units (waiting); done once the stream has run all its units.
struct SweepWait {
    enum class State { ready, waiting, done };
    State state = State::ready;
    int sweep = 0;
    int stream = 0;
    int units = 0;
};

// The rule of when the next unit of a stream in a sweep may run, given the units that every
// stream of every sweep has finished (finished(sweep, stream), streams 0 ... sweepStreams - 1):
// a tile's when the streams around it in the sweep before have finished
// sweepUnitsNeededBefore; a seam's when both tiles beside it have finished every unit before
// it. Answers the first stream it still waits for. The threads wait through this very rule, and
// the tests' orders ask it through sweepUnitMayRun, so that what the tests prove is what runs.
template <typename Finished>
SweepWait sweepUnitWait(const SweepJob& job, const Finished& finished, int sweep, int stream)
{
    const int unit = finished(sweep, stream);
    if (unit >= sweepUnits(job, sweep)) {
        return {SweepWait::State::done};
    }
    if (sweepIsSeam(stream)) {
        for (const int tile : {stream - 1, stream + 1}) {
            if (finished(sweep, tile) < unit) {
                return {SweepWait::State::waiting, sweep, tile, unit};
            }
        }
        return {};
    }
    if (sweep == 0) {
        return {};
    }
    const int needed = sweepUnitsNeededBefore(job, sweep, frontOf(unit, sweepLevels(job, sweep)));
    const int streams = sweepStreams(job.plan);
    for (int beside = std::max(stream - 2, 0); beside <= std::min(stream + 2, streams - 1);
         ++beside) {
        if (finished(sweep - 1, beside) < needed) {
            return {SweepWait::State::waiting, sweep - 1, beside, needed};
        }
    }
    return {};
}

// Whether sweepUnitWait finds the next unit of a stream ready.
bool sweepUnitMayRun(const SweepJob& job, const std::function<int(int sweep, int stream)>& finished,
                     int sweep, int stream);

// The unit of a sweep's level at front position front on the rows of stream (a tile or a
// seam), if its plane lies inside and it has rows there: its gather, its source, its step, and
// the next level's source on the array it wrote. It may run once sweepUnitMayRun says so and
// the stream has finished every unit before it.
void sweepStreamUnit(const SweepJob& job, int sweep, int stream, int front, int level);
