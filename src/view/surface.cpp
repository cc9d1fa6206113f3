// The window and its off-screen twin, and pixel access on 24-bit surfaces.
#include "view/surface.h"

#include "medium/medium.h"

SDL_Surface* openWindow()
{
    return SDL_SetVideoMode(MEDIUM_SIZE, MEDIUM_SIZE, 24, SDL_HWSURFACE);
}

SDL_Surface* createFrameSurface()
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, MEDIUM_SIZE, MEDIUM_SIZE, 24, 0, 0, 0, 0);
}

void putPixel(SDL_Surface* surface, int x, int y, std::uint32_t colour)
{
    // Both axes need their own test: a too-large x can still land inside the pixel buffer, in the
    // row padding or the next row, and would colour the wrong pixel.
    if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
        return;
    }
    // Rows lie pitch bytes apart, which can exceed 3 * w: at 5 pixels a row holds 15 bytes and is
    // padded to 16.
    auto* p = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + 3 * x;
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
    p[0] = static_cast<std::uint8_t>(colour >> 16);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour);
#else
    // Lowest byte first: 0x112233 is stored as 33 22 11.
    p[0] = static_cast<std::uint8_t>(colour);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour >> 16);
#endif
}

std::uint32_t pixelValue(const SDL_Surface* surface, int x, int y)
{
    const auto* p = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + 3 * x;
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
#else
    return p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
#endif
}

void clearScreen(SDL_Surface* surface)
{
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
}

// The flag is true just when a lock was needed and obtained, so the destructor never unlocks a
// surface this object did not lock.
SurfaceLock::SurfaceLock(SDL_Surface* surface)
    : surface_(surface), locked_(SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0)
{
}

SurfaceLock::~SurfaceLock()
{
    if (locked_) {
        SDL_UnlockSurface(surface_);
    }
}
