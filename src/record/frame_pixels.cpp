// The recorder's off-screen window and its pixels.
#include "record/frame_pixels.h"

#include "medium/medium.h"
#include "view/surface.h"

SDL_Surface* createFrameSurface()
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, MEDIUM_SIZE, MEDIUM_SIZE, 24, 0, 0, 0, 0);
}

void surfaceToRgb(SDL_Surface* surface, std::vector<std::uint8_t>& rgb)
{
    const int w = surface->w;
    const int h = surface->h;
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    SurfaceLock lock(surface);
    const SDL_PixelFormat* format = surface->format;
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < w; ++x, out += 3) {
            const std::uint8_t* p = row + 3 * x;
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
            const Uint32 pixel = p[0] << 16 | p[1] << 8 | p[2];
#else
            const Uint32 pixel = p[0] | p[1] << 8 | p[2] << 16;
#endif
            SDL_GetRGB(pixel, const_cast<SDL_PixelFormat*>(format), &out[0], &out[1], &out[2]);
        }
    }
}
