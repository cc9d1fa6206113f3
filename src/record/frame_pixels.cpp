// The recorder's frames as packed red, green, blue bytes.
#include "record/frame_pixels.h"

#include "view/surface.h"

void surfaceToRgb(SDL_Surface* surface, std::vector<std::uint8_t>& rgb, RgbThreads threads)
{
    rgb.resize(static_cast<std::size_t>(surface->w) * surface->h * 3);
    surfaceToRgb(surface, rgb.data(), threads);
}

void surfaceToRgb(SDL_Surface* surface, std::uint8_t* rgb, RgbThreads threads)
{
    const int w = surface->w;
    const int h = surface->h;
    const SDL_PixelFormat* format = surface->format;
    // With 8 bits a channel, SDL_GetRGB is a mask and a shift, which is done here inline, on
    // the medium's threads where asked: a frame has 389 376 pixels. Other layouts go through
    // SDL_GetRGB, one thread.
    const bool wholeBytes = format->Rloss == 0 && format->Gloss == 0 && format->Bloss == 0;
    const bool shared = wholeBytes && threads == RgbThreads::medium;
    SurfaceLock lock(surface);
#pragma omp parallel for schedule(static) if (shared)
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = rgb + static_cast<std::size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x, out += 3) {
            const std::uint32_t value = pixelValue(surface, x, y);
            if (wholeBytes) {
                out[0] = static_cast<std::uint8_t>((value & format->Rmask) >> format->Rshift);
                out[1] = static_cast<std::uint8_t>((value & format->Gmask) >> format->Gshift);
                out[2] = static_cast<std::uint8_t>((value & format->Bmask) >> format->Bshift);
            } else {
                SDL_GetRGB(value, format, &out[0], &out[1], &out[2]);
            }
        }
    }
}
