// The recorder's off-screen window and its pixels as packed red, green, blue bytes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

// A 624 x 624 24-bit surface with the window's pixel layout: the library's default masks for
// 24 bits, which the window gets too, and its pitch rule (3 bytes a pixel, rows padded to 4).
// Null on failure, with the reason in SDL_GetError.
SDL_Surface* createFrameSurface();

// The surface's pixels, row by row from the top, 3 bytes (red, green, blue) each.
void surfaceToRgb(SDL_Surface* surface, std::vector<std::uint8_t>& rgb);
