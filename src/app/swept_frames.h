// Frames run by sweeps: the medium advances one or several frames in one pass, each frame's
// picture gathered as the pass goes by, and the frames of one call of sweeps are drawn and handed
// on, on a thread of their own, while the next calls run. For a run whose commands are known in
// advance (the recorder's).
#pragma once

#include "app/commands.h"
#include "app/frame_loop.h"
#include "app/planned_run.h"
#include "medium/probe_cells.h"
#include "view/marks_labels.h"

#include <SDL.h>

#include <functional>

// The frames a swept run goes through, and what it asks of its caller, frame by frame.
struct SweptFrames {
    int depth = 1;      // frames per sweep, 1 ... MAX_SWEEP_DEPTH
    int lastFrame = 0;  // the last frame run
    // Whether anyone sees the frame's picture: the others are neither gathered nor drawn.
    std::function<bool(int frame)> shown;
    // The frame's command as it is known before the run: none, or reverse.
    std::function<Command(int frame)> scripted;
    // Called for every frame in order, on a thread of its own while the next sweeps run (only
    // this thread touches the screen meanwhile); the screen holds the frame's picture when
    // shown(frame). The frame's cells are valid during the call only: its slice when shown, its
    // whole level [z][y][x] when wholeLevel asks, the values of probes when there are any.
    // Answers the frame's command, of which only quit counts here: no call of sweeps starts once
    // a frame has answered it, so the medium goes on past that frame by the call under way at
    // most.
    std::function<Command(const GatheredFrame& frame, SDL_Surface* screen)> present;
    // Whether present is also handed the frame's whole level; null for none. Such a frame
    // starts a call of sweeps, and its level is copied into a buffer of 0.97 GB, made once,
    // which holds one level at a time: the next such frame waits until it is presented.
    std::function<bool(int frame)> wholeLevel;
    // Runs one planned call as sweepPlannedCall does, which runs it when this is null, on the
    // process-wide medium. A test runs the calls on a small cube of its own here, with threads
    // a race detector sees; a run with wholeLevel takes the process-wide medium's.
    CallSweeps sweepCall;
    // Cells of the medium read at every frame from the level the view reads, as the slice is,
    // and handed to present; null for none.
    const ProbeCells* probes = nullptr;
};

// Runs frames 0 ... run.lastFrame from the start of a run (initMedium's medium, frame counter
// 0), presenting each as runFrames does with the same commands, until one answers quit. What
// the presenting thread throws ends the run as quit does, and is thrown here once every frame
// handed on has come back.
void runSweptFrames(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                    const SweptFrames& run);
