// The user's commands: the input poll, the dispatcher, reversing time and the screen capture.
#pragma once

#include <SDL.h>

// What one frame is told to do: nothing, save a capture (b), reverse time (r), or end the
// program (Escape, closing the window, or the recorder's last frame).
enum class Command { none, save, reverse, quit };

constexpr int REVERSE_KEY_FIRST_FRAME = 529;  // the first frame counter on which r reverses time
constexpr const char* CAPTURE_FILE_NAME = "screen_capture.bmp";

// Takes events off the queue until one is a command (b, r, Escape, quit) or the queue is
// empty; never waits. Events ahead of the command are lost, those behind it stay queued.
Command pollCommand();

// Carries out the command: save writes the capture, reverse reverses time from frame
// REVERSE_KEY_FIRST_FRAME on and does nothing before. Answers true only for quit.
bool handleCommand(Command command, int frameCounter, SDL_Surface* screen);

// Reverses the direction of time: exchanges the roles of the two levels, so that the next step
// runs the medium back the way it came. Call between steps. The r key and frame 576 both reverse
// through this.
void reverseTime();

// Saves the surface to "screen_capture.bmp" in the working directory. The old file is replaced
// only by a complete new one; a failed save leaves it untouched, says why on stderr, and the
// run goes on. Answers whether the save succeeded.
bool saveScreenCapture(SDL_Surface* screen);
