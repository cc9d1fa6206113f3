// The frames of one call of sweeps, from the frames' stages.
#include "app/sweep_call_plan.h"

// Walks the frames from first on, trying each frame's command on a copy of the run's state. A
// frame that does not fit is dropped with its copy, so call.after still precedes it and the next
// call plans it again, asking shown and scripted a second time.
SweepCall planSweepCall(const RunState& state, int first, int lastFrame, int depth,
                        const std::function<bool(int frame)>& shown,
                        const std::function<Command(int frame)>& scripted)
{
    SweepCall call;
    call.after = state;
    int shownFrames = 0;
    int sourced = 0;
    bool reversedBefore = false;
    for (int frame = first; frame <= lastFrame &&
                            call.frames.size() < static_cast<std::size_t>(depth) * SWEEPS_PER_CALL;
         ++frame) {
        CallFrame next;
        next.frame = frame;
        next.drawn = call.after;
        next.shown = shown(frame);
        RunState after = call.after;
        next.effects = advanceRunState(after, scripted(frame));
        // Never true for the first frame, as nothing is counted yet. With every frame shown, the
        // ninth ends the call.
        if ((next.shown && shownFrames == SHOWN_FRAMES_PER_CALL) ||
            (next.effects.source && (sourced == SOURCED_LEVELS_PER_CALL || reversedBefore))) {
            break;
        }
        shownFrames += next.shown ? 1 : 0;
        sourced += next.effects.source ? 1 : 0;
        reversedBefore = next.effects.reversed;
        call.frames.push_back(next);
        call.after = after;
    }
    return call;
}
