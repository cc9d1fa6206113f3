// The screen capture that the b key saves.
#pragma once

#include <SDL.h>

constexpr const char* CAPTURE_FILE_NAME = "screen_capture.bmp";

// Saves the surface to "screen_capture.bmp" in the working directory. The old file is replaced
// only by a complete new one; a failed save leaves it untouched, says why on stderr, and the
// run goes on. Answers whether the save succeeded.
bool saveScreenCapture(SDL_Surface* screen);
