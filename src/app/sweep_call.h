// One planned call of sweeps run on the process-wide medium, for the recorder and the Python
// module alike.
#pragma once

#include "app/sweep_call_plan.h"
#include "medium/probe_cells.h"

#include <functional>

// Runs a planned call on the process-wide medium, which must be in the state the call was
// planned from, with sweeps of depth levels: each frame's source and reversal, and each frame's
// slice gathered where gatherInto says. gatherInto is called once for every frame of the call,
// in order, before the sweeps start, and answers the MEDIUM_SIZE^2 cells that the frame's slice
// goes to, or null for none. Where probes are given, probeInto is called the same way, right
// after gatherInto for each frame, and answers where the frame's probes.size() values go, or
// null for none.
void sweepPlannedCall(const SweepCall& call, int depth,
                      const std::function<float*(const CallFrame& frame)>& gatherInto,
                      const ProbeCells* probes = nullptr,
                      const std::function<float*(const CallFrame& frame)>& probeInto = {});
