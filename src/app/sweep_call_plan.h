// The plan of one call of sweeps, for a run whose commands are known before it runs (the
// recorder's and the Python module's): which frames the call advances and what each of them
// does to the medium. Pure: no medium, no threads, no slices (sweep_call.h runs a plan).
#pragma once

#include "app/run_state.h"

#include <functional>
#include <vector>

// Sweeps handed to one call where the run allows: each sweep's first tiles start while the last
// ones of the sweep before still run, so that only the call's last sweep waits for its slowest
// tile.
constexpr int SWEEPS_PER_CALL = 4;

// Frames shown in one call at most: half the slices that shown frames wait in for their
// presentation, so that the frames of the call before are presented from the other half
// meanwhile.
constexpr int SHOWN_FRAMES_PER_CALL = 8;

// Slices that the frames shown may wait in for their presentation: those of two calls. A PNG
// costs about as much as a single step, so a run of frames whose presentation takes longer than
// their sweeps holds up no sweep as long as the frames after it take less.
constexpr int SLICE_BUFFERS = 2 * SHOWN_FRAMES_PER_CALL;

// Levels of one call that carry the source's impulses, 0.9 MB each, held for the whole call:
// enough for a whole call of sweeps of 4, so that the source's frames 0-480 run in calls as long
// as the others.
constexpr int SOURCED_LEVELS_PER_CALL = 16;

// One frame of a call: one level of its sweeps.
struct CallFrame {
    int frame = 0;         // counted from 0, on past the counter's limit
    RunState drawn;        // the state the frame is drawn with
    bool shown = false;    // its slice is gathered and its picture drawn
    FrameEffects effects;  // its source, and whether time is reversed after its step
};

struct SweepCall {
    std::vector<CallFrame> frames;  // in order, at least one
    RunState after;                 // the state the next call starts from
};

// The call that starts at frame first, in state, with sweeps of depth levels: the frames
// first, first + 1, ... through lastFrame, as many as the call takes. A call takes at most
// depth * SWEEPS_PER_CALL frames, SHOWN_FRAMES_PER_CALL of them shown and
// SOURCED_LEVELS_PER_CALL with the source, and ends before a frame whose source would follow a
// reversal, which sweeps do not take (the source stops long before time can be reversed).
// first <= lastFrame and 1 <= depth.
SweepCall planSweepCall(const RunState& state, int first, int lastFrame, int depth,
                        const std::function<bool(int frame)>& shown,
                        const std::function<Command(int frame)>& scripted);
