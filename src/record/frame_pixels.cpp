// The recorder's frames as packed red, green, blue bytes.
#include "record/frame_pixels.h"

#include "view/surface.h"

void surfaceToRgb(SDL_Surface* surface, std::vector<std::uint8_t>& rgb)
{
    rgb.resize(static_cast<std::size_t>(surface->w) * surface->h * 3);
    surfaceToRgb(surface, rgb.data());
}

void surfaceToRgb(SDL_Surface* surface, std::uint8_t* rgb)
{
    const int w = surface->w;
    const int h = surface->h;
    SurfaceLock lock(surface);
    std::uint8_t* out = rgb;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x, out += 3) {
            SDL_GetRGB(pixelValue(surface, x, y), surface->format, &out[0], &out[1], &out[2]);
        }
    }
}
