// The user's commands: the input poll and the dispatcher.
#pragma once

#include "app/run_state.h"

#include <SDL.h>

// Takes events off the queue until one is a command (b, r, Escape, quit) or the queue is
// empty; never waits. Events ahead of the command are lost, those behind it stay queued.
Command pollCommand();

// Carries out the command on the frame of state: save writes the capture, reverse reverses time
// (swapFieldRoles, and state's direction) from frame REVERSE_KEY_FIRST_FRAME on and does nothing
// before. Answers true only for quit.
bool handleCommand(Command command, RunState& state, SDL_Surface* screen);
