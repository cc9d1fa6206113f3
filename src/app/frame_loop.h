// The frame loop: the run's frame counter and source flag, and the stages of one frame.
//
// A frame is these stages, in this order; everything else names them so:
//   draw     clear the window, then the slice view and the curves, then the marks and labels,
//            all from currentField (drawFrame; gatherFrame then paintFrame)
//   present  hand the finished picture on: to the screen, or to the recorder's files
//   source   apply the source while it is active (applySource)
//   step     one time step of the medium (advanceMedium runs source and step)
//   command  take the frame's command and carry it out (handleCommand)
//   count    move the frame counter on; reaching 576 reverses time (advanceFrameCounter)
// runFrame overlaps them: it fetches what draw reads first, then paints and presents on this
// thread while the other threads step, and shows exactly the pictures of the stages in order.
#pragma once

#include "app/commands.h"
#include "app/run_state.h"
#include "view/marks_labels.h"
#include "view/profile_curves.h"

#include <SDL.h>

#include <functional>

// The draw stage: clear, slice view and curves, marks and labels, all from currentField. The
// same as gatherFrame followed by paintFrame.
void drawFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
               const RunState& state);

// The part of drawing that reads the medium: the slice view's cells (kept by the view) and the
// centre axis for the curves, fetched on all threads. Touches no pixel.
AxisCells gatherFrame(SDL_Surface* screen);

// The part that writes the window, from what gatherFrame fetched; reads no cell, so it may run
// while the medium changes.
void paintFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                const RunState& state, const AxisCells& axis);

// The draw stage from a slice gathered earlier (a sweep's), on this thread alone: the same
// picture drawFrame makes from the level the slice was gathered from.
void drawGatheredFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                       const RunState& state, GatheredSlice cells);

// The source stage: the source while it is active; the flag falls after the application on
// frame 480 and nothing raises it again.
void applySource(RunState& state);

// The source and step stages: applySource, then one time step, during which this thread runs
// alongside (it must not touch the medium).
void advanceMedium(RunState& state, const std::function<void()>& alongside = {});

// The count stage: the counter rises until 5000; reaching 576 reverses time (swapFieldRoles).
void advanceFrameCounter(RunState& state);

// What the present stage does with the finished picture, and where the command stage takes its
// command from. The picture must not be drawn on; the state is the one the frame was drawn with.
using PresentFrame = std::function<void(SDL_Surface* screen, const RunState& state)>;
using NextCommand = std::function<Command(const RunState& state)>;

// One frame: the stages above, from the state the frame starts in. Answers true when the
// command was quit.
bool runFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
              RunState& state, const PresentFrame& present, const NextCommand& nextCommand);

// runFrame from frame 0 until a frame's command is quit.
void runFrames(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
               const PresentFrame& present, const NextCommand& nextCommand);

// The interactive loop: runFrames presenting the window with SDL_Flip and taking its command
// from the event queue.
void runFrameLoop(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels);
