// Private to the medium: the threads that carry the units of one call's sweeps through, and the
// call run by them or by a test's order. sweep_units.h holds the units and the rule of when each
// may run; sweep_plan.h says what a sweep is and why that rule is enough.
#pragma once

#include "medium/stencil_kernel.h"
#include "medium/sweep.h"
#include "medium/sweep_units.h"
#include "medium/thread_team.h"
#include "medium/waited_counter.h"

#include <chrono>
#include <functional>
#include <vector>

// Runs every unit of the job on the team's threads. Each thread takes the next tile no one has
// taken, those of the earlier sweeps first, and runs it from its first unit to its last, and
// after each unit the seams beside it as far as they can go; a tile waits, through
// sweepUnitWait, only where it outruns the streams around it in the sweep before. Threads left
// without a tile help the unfinished tiles with their seams. A waiting thread spins for spin,
// then blocks. When it returns, the sweeps are all done.
void sweepInParallel(const SweepJob& job, const ThreadTeam& team = openMpTeam(),
                     std::chrono::microseconds spin = SWEEP_SPIN_BEFORE_BLOCKING);

// The bytes a tile's levels in flight may take on this machine: SWEEP_TILE_BYTES_PER_L2_BYTE
// times a core's L2, or SWEEP_TILE_BYTES where the system does not say.
long long sweepTileBytes();

// sweepCubeWith for depths of 2 and more with the job's units run by runUnits, which must run
// every unit of the job in an order that sweepUnitMayRun allows: the threads (sweepInParallel),
// or a test's order. The plan is made for threads threads.
void sweepCubeWithRunner(StencilKernel kernel, float*& current, float*& other, int n,
                         int gatherColumn, const std::vector<SweepLevel>& levels, int depth,
                         int threads, const std::function<void(const SweepJob& job)>& runUnits);
