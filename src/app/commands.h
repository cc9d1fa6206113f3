// The user's commands: the input poll and the dispatcher.
#pragma once

#include <SDL.h>

// What one frame is told to do: nothing, save a capture (b), reverse time (r), or end the
// program (Escape, closing the window, or the recorder's last frame).
enum class Command { none, save, reverse, quit };

constexpr int REVERSE_KEY_FIRST_FRAME = 529;  // the first frame counter on which r reverses time

// Whether r reverses time on a frame with this counter.
constexpr bool reverseKeyActs(int frameCounter)
{
    return frameCounter >= REVERSE_KEY_FIRST_FRAME;
}

// Takes events off the queue until one is a command (b, r, Escape, quit) or the queue is
// empty; never waits. Events ahead of the command are lost, those behind it stay queued.
Command pollCommand();

// Carries out the command: save writes the capture, reverse reverses time
// (swapFieldRoles) from frame REVERSE_KEY_FIRST_FRAME on and does nothing before. Answers true only
// for quit.
bool handleCommand(Command command, int frameCounter, SDL_Surface* screen);
