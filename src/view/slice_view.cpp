// The cross-section view and its colour ramp.
#include "slice_view.h"

#include "medium.h"
#include "surface.h"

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

void drawSliceView(SDL_Surface* screen)
{
    SurfaceLock lock(screen);
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        for (int y = 0; y < MEDIUM_SIZE - 1; ++y) {
            const Rgb colour = sliceColour(cellLevel((*currentField)[x][y][MEDIUM_CENTER]));
            putPixel(screen, x, y, SDL_MapRGB(screen->format, colour.red, colour.green, colour.blue));
        }
    }
}
