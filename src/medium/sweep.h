// Sweeps: several time steps of a cube in one pass over its planes, in place in its two arrays,
// with what the frames do between the steps (gathering a slice, the source, reversing time)
// carried out on each plane as the wavefront passes it. Every cell of every level is the one
// single steps give.
#pragma once

#include "medium/source.h"
#include "medium/stencil_kernel.h"
#include "medium/sweep_plan.h"

#include <functional>
#include <string>
#include <vector>

// What happens at one level of a sweep, in the frame's order: gather the slice of the level
// about to be overwritten (the one the frame's picture shows), apply the source, step, then
// reverse time if asked.
struct SweepLevel {
    // n*n cells, [x][y] = current[x][y][gatherColumn] for every plane x and row y, as the
    // frame's picture reads them before its source and step; null for none.
    float* gathered = nullptr;
    // Added to current and subtracted from other before the step, as injectSphericalSource
    // does; null for none.
    const SourceImpulses* source = nullptr;
    // The roles are exchanged after the step, as reverseTime does.
    bool reverseAfter = false;
};

// Why the levels cannot be swept on an n*n*n cube, or empty when they can: 1 to
// MAX_SWEPT_LEVELS levels; each source's block inside the cube's interior; no source right
// after a reversal (the source stops long before time can be reversed, so no run needs it).
std::string sweepProblem(int n, const std::vector<SweepLevel>& levels);

// The same as, for each level in turn: copy the gathered slice from current, inject the source
// into current and other, exchange the roles and step (other = S(current) - other), exchange the
// roles again if reverseAfter. current and other name the roles before and come back naming
// them after. The levels go in sweeps of depth levels (1 ... MAX_SWEEP_DEPTH; the last sweep may
// have fewer), each sweep's first tiles starting while the last ones of the sweep before still
// run; depth 1 gives single steps. Steps with the given kernel, which must be supported, on
// stepThreadCount() threads. The calling thread runs work, if given, first, then joins; work
// must not touch the cube. sweepProblem must be empty.
void sweepCubeWith(StencilKernel kernel, float*& current, float*& other, int n, int gatherColumn,
                   const std::vector<SweepLevel>& levels, int depth,
                   const std::function<void()>& work = {});

// sweepCubeWith on the process-wide medium and its roles, gathering the slice through
// MEDIUM_CENTER that the view shows (its centre axis is row MEDIUM_CENTER).
void sweepMediumWith(StencilKernel kernel, const std::vector<SweepLevel>& levels, int depth,
                     const std::function<void()>& work = {});

// sweepMediumWith stencilKernelInUse().
void sweepMedium(const std::vector<SweepLevel>& levels, int depth,
                 const std::function<void()>& work = {});

// The sweeps of one call, their arrays, levels and plan, as the threads that run them see them.
// Sweep k holds levels k * plan.depth ... on, each sweep's levels counted from 0 in its plan.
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

// The unit of a sweep's level at front position front on the rows of stream (a tile or a seam),
// if its plane lies inside and it has rows there: its gather, its source, its step and the next
// level's source (the next sweep's first, after its last) on the array it wrote. Needs the
// stream to have finished every unit before it, in the order of front positions, then levels;
// for a seam, both tiles beside it to have finished every unit before it too; and after the
// first sweep, sweepReadyAfter.
void sweepStreamUnit(const SweepJob& job, int sweep, int stream, int front, int level);

// Units that the streams beside a tile in the sweep before must have finished before the tile's
// units at front position front may run: the planes through 1 + front + 1 of every level of
// the sweep before, which that front's units read and overwrite. The streams beside tile t are
// 2t - 2 ... 2t + 2, those inside the plan.
int sweepReadyAfter(const SweepJob& job, int sweep, int front);
