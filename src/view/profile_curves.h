// The zero line, the amplitude curve along the centre axis and the source's reference curve.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>

#include "medium/medium.h"
#include "view/slice_view.h"

constexpr double AMPLITUDE_SCALE = 0.037;     // pixels per unit of cell value
constexpr float REFERENCE_AMPLITUDE = 60.0f;  // pixels of the reference curve at full scale
constexpr Rgb ZERO_LINE_COLOUR = {0, 0, 0};
constexpr Rgb AMPLITUDE_COLOUR = {0, 128, 255};
constexpr Rgb REFERENCE_COLOUR = {255, 0, 0};

// Rows top ... bottom of one window column, top <= bottom.
struct RowSpan {
    int top;
    int bottom;
    bool operator==(const RowSpan&) const = default;
};

// Pixels above the zero line for a cell value: AMPLITUDE_SCALE * cell truncated toward zero.
// Heights that do not fit 32 bits saturate as truncateTowardZero does, off the window.
std::int32_t amplitudeHeight(float cell);

// The window row of the point of that height, when it lies inside the window.
std::optional<int> amplitudeRow(std::int32_t height);

// The join from the previous column's point to this one: the rows of this column strictly
// between the two point rows, clipped to the window, which keep the curve unbroken where it
// climbs or falls steeply. None when the heights differ by less than 2.
std::optional<RowSpan> amplitudeJoin(std::int32_t previousHeight, std::int32_t height);

// Height in pixels of the reference curve in column x for a frame's source phase, or nothing
// in the columns 24 or more away from the centre.
std::optional<int> referenceHeight(float phase, int x);

// The cells the amplitude curve plots: currentField[x][312][312] for x = 0 ... 623.
using AxisCells = std::array<float, MEDIUM_SIZE>;
AxisCells centreAxis();
// The same from a gathered slice, whose row MEDIUM_CENTER is the centre axis.
AxisCells centreAxisOf(GatheredSlice cells);

// For every column, over the slice view: the zero line, the amplitude point of axis[x] and its
// join to the point of axis[x - 1], then the reference curve while the source is active. Writes
// only the surface; the caller holds its lock.
void drawProfileCurves(SDL_Surface* screen, const AxisCells& axis, int frameCounter,
                       bool sourceActive);

// The same, from the centre axis of currentField as it is now.
void drawProfileCurves(SDL_Surface* screen, int frameCounter, bool sourceActive);
