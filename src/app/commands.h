// The user's commands: the input poll, the dispatcher and the screen capture.
#pragma once

#include <SDL.h>

// 'B' save a capture, 'R' reverse time, 'X' end the program, 0 no command.
using Command = char;

constexpr int REVERSE_KEY_MIN_FRAME = 528;  // r reverses time only while the counter exceeds this
constexpr const char* CAPTURE_FILE_NAME = "screen_capture.bmp";

// Takes events off the queue until one is a command (b, r, Escape, quit) or the queue is
// empty; never waits. Events ahead of the command are lost, those behind it stay queued.
Command pollCommand();

// Carries out the command; answers true only for 'X'.
bool handleCommand(Command command, int frameCounter, SDL_Surface* screen);

// Saves the surface to "screen_capture.bmp" in the working directory. The old file is replaced
// only by a complete new one; a failed save leaves it untouched, says why on stderr, and the
// run goes on. Answers whether the save succeeded.
bool saveScreenCapture(SDL_Surface* screen);
