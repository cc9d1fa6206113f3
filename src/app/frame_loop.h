// The frame loop: the run's frame counter and source flag, and the stages of one frame.
#pragma once

#include "commands.h"
#include "marks_labels.h"

#include <SDL.h>

#include <functional>

constexpr int FRAME_COUNTER_LIMIT = 5000;  // the counter stops rising here
constexpr int AUTO_REVERSE_FRAME = 576;    // reaching this count reverses time, once a run

struct RunState {
    int frameCounter = 0;      // the same for every stage of a frame; changes only at its end
    bool sourceActive = true;  // cleared once, after the source stage of frame 480
};

// Stages 1-3: clear, slice view and curves, marks and labels, all from currentField.
void drawFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
               const RunState& state);

// Stages 5-6: the source while it is active (cleared after frame 480), then one time step,
// during which this thread runs alongside.
void advanceMedium(RunState& state, const std::function<void()>& alongside = {});

// Stage 8: the counter rises until 5000; reaching 576 reverses time.
void advanceFrameCounter(RunState& state);

// Runs frames until a frame's command is 'X'.
void runFrameLoop(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels);
