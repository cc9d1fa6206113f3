// The state of a run between frames (its counter, its source flag, the direction of time) and
// what a frame's source, command and count stages do to it, worked out without the medium and
// without SDL, so the call planner, the memory check and the fuzz targets read it as it is.
#pragma once

// What one frame is told to do: nothing, save a capture (b), reverse time (r), or end the
// program (Escape, closing the window, or the recorder's last frame).
enum class Command { none, save, reverse, quit };

constexpr int FRAME_COUNTER_LIMIT = 5000;     // the counter stops rising here
constexpr int AUTO_REVERSE_FRAME = 576;       // reaching this count reverses time, once a run
constexpr int REVERSE_KEY_FIRST_FRAME = 529;  // the first frame counter on which r reverses time

// Whether r reverses time on a frame with this counter.
constexpr bool reverseKeyActs(int frameCounter)
{
    return frameCounter >= REVERSE_KEY_FIRST_FRAME;
}

struct RunState {
    int frameCounter = 0;       // the same for every stage of a frame; changes only in count
    bool sourceActive = true;   // cleared once, in the source stage of frame 480
    bool timeReversed = false;  // the roles were exchanged an odd number of times
};

// What the source, command and count stages of a frame do to the medium: whether the source is
// applied, on which frame counter, and whether time ends up reversed after the step (the
// command's r and reaching 576 may both reverse it, and then cancel).
struct FrameEffects {
    bool source = false;
    int sourceFrame = 0;
    bool reversed = false;
};

// The source, command and count stages' rules on the state, without touching the medium: state
// moves on to the next frame's, as those stages move it, timeReversed included.
FrameEffects advanceRunState(RunState& state, Command command);

// The source stage's rule alone: whether the source applies on this frame; the flag falls after
// the application on frame 480.
bool takeSourceStage(RunState& state);

// The command stage's rule alone: whether the command reverses time on this frame (r, from frame
// 529 on); timeReversed changes with it.
bool takeCommandStage(RunState& state, Command command);

// The count stage's rule alone: the counter rises until 5000; answers whether it has just
// reached 576, where time reverses (timeReversed changes with it).
bool takeCountStage(RunState& state);
