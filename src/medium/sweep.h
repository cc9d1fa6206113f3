// Sweeps: several time steps of a cube in one pass over its planes, in place in its two arrays,
// with what the frames do between the steps (gathering a slice, the source, reversing time)
// carried out on each plane as the wavefront passes it. Every cell of every level is the one
// single steps give.
#pragma once

#include "medium/probe_cells.h"
#include "medium/source.h"
#include "medium/stencil_kernel.h"
#include "medium/sweep_plan.h"
#include "medium/thread_team.h"

#include <functional>
#include <string>
#include <vector>

// What happens at one level of a sweep, in the frame's order: gather the slice and the probes
// of the level about to be overwritten (the one the frame's picture shows), apply the source,
// step, then reverse time if asked.
struct SweepLevel {
    // n*n cells, [z][y] = current[z][y][gatherColumn] for every plane z and row y, as the
    // frame's picture reads them before its source and step; null for none.
    float* gathered = nullptr;
    // Added to current and subtracted from other before the step, as injectSphericalSource
    // does; null for none.
    const SourceImpulses* source = nullptr;
    // The roles are exchanged after the step, as reverseTime does.
    bool reverseAfter = false;
    // probed[k] = current's cell k of probes, read as the slice is; both null for none. Several
    // levels may share one set of probes, each with values of its own.
    const ProbeCells* probes = nullptr;
    float* probed = nullptr;
};

// Why the levels cannot be swept on an n*n*n cube, or empty when they can: 1 to
// MAX_SWEPT_LEVELS levels; each source's block inside the cube's interior; no source right
// after a reversal (the source stops long before time can be reversed, so no run needs it);
// probes and probed both given or neither, the probes made for a cube of n.
std::string sweepProblem(int n, const std::vector<SweepLevel>& levels);

// The same as, for each level in turn: copy the gathered slice and probes from current, inject
// the source into current and other, exchange the roles and step (other = S(current) - other),
// exchange the roles again if reverseAfter. current and other name the roles before and come
// back naming them after. The levels go in sweeps of depth levels (1 ... MAX_SWEEP_DEPTH; the last
// sweep may have fewer), each sweep's first tiles starting while the last ones of the sweep before
// still run; depth 1 gives single steps. Steps with the given kernel, which must be supported, on
// the team's threads (stepThreadCount() of OpenMP's unless a test gives another). sweepProblem
// must be empty.
void sweepCubeWith(StencilKernel kernel, float*& current, float*& other, int n, int gatherColumn,
                   const std::vector<SweepLevel>& levels, int depth,
                   const ThreadTeam& team = openMpTeam());
