// The recorder's frames as packed red, green, blue bytes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

// The threads that convert a frame. Only the thread that steps the medium may share the work
// out: a parallel region on any other thread (the recorder's presenter) starts a second team
// of OpenMP threads, which take the cores the medium's threads step on, and with more threads
// than cores in the process libgomp makes every team sleep rather than spin at each region's
// end.
enum class RgbThreads {
    calling,  // the calling thread alone
    medium,   // the medium's threads; the caller is the one that steps the medium
};

// The surface's pixels, row by row from the top, 3 bytes (red, green, blue) each.
void surfaceToRgb(SDL_Surface* surface, std::vector<std::uint8_t>& rgb, RgbThreads threads);

// The same into w * h * 3 bytes at rgb.
void surfaceToRgb(SDL_Surface* surface, std::uint8_t* rgb, RgbThreads threads);
