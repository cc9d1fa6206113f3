// The cross-section through the centre column of the medium as a colour image.
#pragma once

#include "medium/medium_size.h"

#include <SDL.h>

#include <cstdint>
#include <span>

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const Rgb&) const = default;
};

// A value truncated toward zero. NaN and values whose truncation does not fit a signed 32-bit
// integer saturate: NaN and +huge to INT32_MAX, -huge to INT32_MIN.
std::int32_t truncateTowardZero(double value);

// The cell value truncated toward zero; NaN and huge values saturate, so they show white.
std::int32_t cellLevel(float cell);

// The colour ramp: green then red up to white for positive levels, red then green for
// negative ones, blue at half the magnitude; white from magnitude 510 on, black at 0.
Rgb sliceColour(std::int32_t level);

// Paints window column x, row y (y < 623) with currentField[x][y][MEDIUM_CENTER].
// Reads the medium, never writes it. Row 623 stays as it was. The same as gatherSliceView
// followed by paintSliceView.
void drawSliceView(SDL_Surface* screen);

// Fetches the cells the view shows from currentField and colours them for the surface's
// format, on all threads, into the view's own buffer. Touches no pixel.
void gatherSliceView(SDL_Surface* screen);

// The cells the view shows, as a sweep gathers them: cells[z * MEDIUM_SIZE + y] is the cell of
// window column z, row y (currentField[z][y][MEDIUM_CENTER] of the level shown), PLANE_CELLS of
// them; empty where a frame's slice was not gathered.
using GatheredSlice = std::span<const float>;

// The gathered slice that starts at cells, or none for null.
inline GatheredSlice gatheredSlice(const float* cells)
{
    return cells == nullptr ? GatheredSlice() : GatheredSlice(cells, PLANE_CELLS);
}

// gatherSliceView from cells gathered earlier instead of from currentField, on this thread
// alone; reads no cell of the medium, so it may run while the medium changes.
void gatherSliceViewFrom(SDL_Surface* screen, GatheredSlice cells);

// Writes the colours gathered last into the surface, on this thread alone; reads no cell.
void paintSliceView(SDL_Surface* screen);
