// The recorder's frames as packed red, green, blue bytes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

// The surface's pixels, row by row from the top, 3 bytes (red, green, blue) each.
void surfaceToRgb(SDL_Surface* surface, std::vector<std::uint8_t>& rgb);

// The same into w * h * 3 bytes at rgb.
void surfaceToRgb(SDL_Surface* surface, std::uint8_t* rgb);
