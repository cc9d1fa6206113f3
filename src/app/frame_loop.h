// The frame loop: the run's frame counter and source flag, and the stages of one frame.
#pragma once

#include "commands.h"
#include "marks_labels.h"
#include "profile_curves.h"

#include <SDL.h>

#include <functional>

constexpr int FRAME_COUNTER_LIMIT = 5000;  // the counter stops rising here
constexpr int AUTO_REVERSE_FRAME = 576;    // reaching this count reverses time, once a run

struct RunState {
    int frameCounter = 0;      // the same for every stage of a frame; changes only at its end
    bool sourceActive = true;  // cleared once, after the source stage of frame 480
};

// Stages 1-3: clear, slice view and curves, marks and labels, all from currentField. The same
// as gatherFrame followed by paintFrame.
void drawFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
               const RunState& state);

// The part of drawing that reads the medium: the slice view's cells (kept by the view) and the
// centre axis for the curves, fetched on all threads. Touches no pixel.
AxisCells gatherFrame(SDL_Surface* screen);

// The part that writes the window, from what gatherFrame fetched; reads no cell, so it may run
// while the medium changes.
void paintFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                const RunState& state, const AxisCells& axis);

// Stage 5: the source while it is active; the flag falls after the application on frame 480
// and nothing raises it again.
void applySource(RunState& state);

// Stages 5-6: applySource, then one time step, during which this thread runs alongside
// (it must not touch the medium).
void advanceMedium(RunState& state, const std::function<void()>& alongside = {});

// Stage 8: the counter rises until 5000; reaching 576 reverses time.
void advanceFrameCounter(RunState& state);

// What a frame does with the finished picture (stage 4), and where its command comes from
// (stage 7). The picture must not be drawn on; the state is the one the frame was drawn with.
using PresentFrame = std::function<void(SDL_Surface* screen, const RunState& state)>;
using NextCommand = std::function<Command(const RunState& state)>;

// The one sequence of stages of a frame: draws, presents, drives and steps the medium, takes the
// command and moves the counter on. Answers true when the command was 'X'.
bool runFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
              RunState& state, const PresentFrame& present, const NextCommand& nextCommand);

// runFrame from frame 0 until a frame's command is 'X'.
void runFrames(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
               const PresentFrame& present, const NextCommand& nextCommand);

// The interactive loop: runFrames presenting the window with SDL_Flip and taking its command
// from the event queue.
void runFrameLoop(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels);
