// A run by planned calls of sweeps: plan, gather, move on.
#include "app/planned_run.h"

#include "app/sweep_call.h"

#include <utility>

PlannedRun::PlannedRun(int depth, CallSweeps sweeps) : depth_(depth), sweeps_(std::move(sweeps)) {}

const SweepCall& PlannedRun::plan(int lastFrame, const std::function<bool(int frame)>& shown,
                                  const std::function<Command(int frame)>& scripted)
{
    // Leaves state_ and frame_ alone, so planning again before run simply replaces the earlier
    // plan.
    call_ = planSweepCall(state_, frame_, lastFrame, depth_, shown, scripted);
    return call_;
}

std::vector<GatheredFrame> PlannedRun::run(const CellsInto& gatherInto, const ProbeCells* probes,
                                           const CellsInto& probeInto)
{
    std::vector<GatheredFrame> frames;
    frames.reserve(call_.frames.size());
    // Adds an entry even when the slice is null, so frames not shown also appear in the result, in
    // call order.
    const auto gathered = [&](const CallFrame& frame) -> float* {
        float* slice = gatherInto ? gatherInto(frame) : nullptr;
        frames.push_back({frame, gatheredSlice(slice), nullptr, nullptr});
        return slice;
    };
    const auto probedInto = [&](const CallFrame& frame) -> float* {
        // Called right after the frame's gather, so the frame is the last one kept.
        float* values = probeInto(frame);
        frames.back().probed = values;
        return values;
    };
    // Stays empty unless both the probes and a destination are given; probedInto calls probeInto
    // unchecked, and an empty std::function throws when called.
    const CellsInto probing = probes != nullptr && probeInto ? CellsInto(probedInto) : nullptr;
    if (sweeps_) {
        sweeps_(call_, depth_, gathered, probes, probing);
    } else {
        sweepPlannedCall(call_, depth_, gathered, probes, probing);
    }
    // Moves on only once the sweeps have returned: a call of 3 frames planned at frame 10 leaves
    // the run at 13. call_ still holds the finished call, so plan comes before the next run.
    state_ = call_.after;
    frame_ += static_cast<int>(call_.frames.size());
    return frames;
}
