// The cross-section view and its colour ramp.
#include "view/slice_view.h"

#include "medium/gathered_slice.h"
#include "medium/medium.h"
#include "view/surface.h"

#include <algorithm>
#include <cmath>

std::int32_t truncateTowardZero(double value)
{
    if (!(value > -2147483649.0)) {
        return std::isnan(value) ? INT32_MAX : INT32_MIN;
    }
    if (!(value < 2147483648.0)) {
        return INT32_MAX;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t cellLevel(float cell)
{
    return truncateTowardZero(cell);
}

Rgb sliceColour(std::int32_t level)
{
    if (level <= -511 || level >= 511) {
        return {255, 255, 255};
    }
    const int magnitude = level < 0 ? -level : level;
    const auto blue = static_cast<std::uint8_t>(magnitude / 2);
    const auto rising = static_cast<std::uint8_t>(magnitude <= 255 ? magnitude : 255);
    const auto over = static_cast<std::uint8_t>(magnitude <= 255 ? 0 : magnitude - 255);
    if (level < 0) {
        return {rising, over, blue};
    }
    return {over, rising, blue};
}

namespace {

// Every level from -SATURATED_LEVEL to SATURATED_LEVEL, mapped for one surface format; the
// ramp is white beyond them, as at them.
constexpr int SATURATED_LEVEL = 511;

struct MappedRamp {
    Uint32 colours[2 * SATURATED_LEVEL + 1];

    explicit MappedRamp(const SDL_PixelFormat* format)
    {
        for (int level = -SATURATED_LEVEL; level <= SATURATED_LEVEL; ++level) {
            const Rgb colour = sliceColour(level);
            colours[level + SATURATED_LEVEL] =
                SDL_MapRGB(format, colour.red, colour.green, colour.blue);
        }
    }

    Uint32 operator[](std::int32_t level) const
    {
        return colours[std::clamp(level, -SATURATED_LEVEL, SATURATED_LEVEL) + SATURATED_LEVEL];
    }
};

constexpr int SLICE_ROWS = MEDIUM_SIZE - 1;  // row 623 of the window is not painted

// The mapped colour of every pixel of the view, by window row and column. Static: a frame
// allocates nothing.
Uint32 shownColours[SLICE_ROWS][MEDIUM_SIZE];

}  // namespace

void gatherSliceView(SDL_Surface* screen)
{
    // Mapped once a frame, so the colours follow whatever format the surface has.
    const MappedRamp ramp(screen->format);
    // The cells shown lie a row of the medium apart, each in a cache line of its own, so
    // fetching them is most of the work: the threads of the time step fetch and colour them,
    // reading only the medium and the ramp.
#pragma omp parallel for schedule(static)
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        for (int y = 0; y < SLICE_ROWS; ++y) {
            shownColours[y][x] = ramp[cellLevel((*currentField)[x][y][MEDIUM_CENTER])];
        }
    }
}

void gatherSliceViewFrom(SDL_Surface* screen, GatheredSlice cells)
{
    const MappedRamp ramp(screen->format);
    for (int y = 0; y < SLICE_ROWS; ++y) {
        for (int x = 0; x < MEDIUM_SIZE; ++x) {
            shownColours[y][x] = ramp[cellLevel(cells[gatheredCellIndex(MEDIUM_SIZE, x, y)])];
        }
    }
}

void paintSliceView(SDL_Surface* screen)
{
    SurfaceLock lock(screen);
    for (int y = 0; y < SLICE_ROWS; ++y) {
        for (int x = 0; x < MEDIUM_SIZE; ++x) {
            putPixel(screen, x, y, shownColours[y][x]);
        }
    }
}

void drawSliceView(SDL_Surface* screen)
{
    gatherSliceView(screen);
    paintSliceView(screen);
}
