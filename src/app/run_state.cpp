// The rules of the source, command and count stages on a run's state.
#include "app/run_state.h"

#include "medium/source.h"

bool takeSourceStage(RunState& state)
{
    if (!state.sourceActive) {
        return false;
    }
    // The flag falls but the answer stays true, so this last frame still gets its source and the
    // next one is the first without.
    if (state.frameCounter == SOURCE_LAST_FRAME) {
        state.sourceActive = false;
    }
    return true;
}

bool takeCommandStage(RunState& state, Command command)
{
    if (command != Command::reverse || !reverseKeyActs(state.frameCounter)) {
        return false;
    }
    state.timeReversed = !state.timeReversed;
    return true;
}

bool takeCountStage(RunState& state)
{
    if (state.frameCounter >= FRAME_COUNTER_LIMIT) {
        return false;
    }
    ++state.frameCounter;
    // Tested after the increment, so only the step from 575 to 576 passes; a counter held at the
    // limit has already returned above.
    if (state.frameCounter != AUTO_REVERSE_FRAME) {
        return false;
    }
    state.timeReversed = !state.timeReversed;
    return true;
}

FrameEffects advanceRunState(RunState& state, Command command)
{
    FrameEffects effects;
    const int frame = state.frameCounter;
    if (takeSourceStage(state)) {
        effects.source = true;
        effects.sourceFrame = frame;
    }
    effects.reversed = takeCommandStage(state, command);
    if (takeCountStage(state)) {
        // Toggled, not set: r at counter 575 gives true, reaching 576 turns it back to false,
        // matching timeReversed, which has flipped twice.
        effects.reversed = !effects.reversed;
    }
    return effects;
}
