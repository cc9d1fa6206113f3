// The recorder's frames as packed red, green, blue bytes.
#include "record/frame_pixels.h"

#include "view/surface.h"

void surfaceToRgb(SDL_Surface* surface, std::vector<std::uint8_t>& rgb)
{
    const int w = surface->w;
    const int h = surface->h;
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    SurfaceLock lock(surface);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x, out += 3) {
            SDL_GetRGB(pixelValue(surface, x, y), surface->format, &out[0], &out[1], &out[2]);
        }
    }
}
