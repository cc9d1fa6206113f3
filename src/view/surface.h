// The window and its off-screen twin, and pixel access on 24-bit surfaces: one mapped colour
// into the 3 bytes of a pixel and back, and clearing.
#pragma once

#include <SDL.h>

#include <cstdint>

// Opens the window: MEDIUM_SIZE x MEDIUM_SIZE pixels of 24 bits, a hardware surface where the
// driver has one. The video subsystem must be started. Null on failure, with the reason in
// SDL_GetError.
SDL_Surface* openWindow();

// An off-screen MEDIUM_SIZE x MEDIUM_SIZE surface with the window's pixel layout: the library's
// default masks for 24 bits, which the window gets too, and its pitch rule (3 bytes a pixel,
// rows padded to 4). Null on failure, with the reason in SDL_GetError; SDL_FreeSurface
// releases it.
SDL_Surface* createFrameSurface();

// Writes the three low bytes of colour into pixel (x, y) of a 24-bit surface, in the library's
// byte order for 24-bit pixels. Writes exactly those 3 bytes; a position outside the surface
// writes nothing. The caller holds the surface lock if the surface needs one.
void putPixel(SDL_Surface* surface, int x, int y, std::uint32_t colour);

// The 24-bit mapped colour of pixel (x, y), read in the byte order putPixel writes; SDL_GetRGB
// turns it into red, green and blue. The position must lie inside the surface, and the caller
// holds the surface lock if the surface needs one.
std::uint32_t pixelValue(const SDL_Surface* surface, int x, int y);

// Fills the whole surface with black.
void clearScreen(SDL_Surface* surface);

// Locks the surface for direct pixel access while it lives, where the library requires it.
class SurfaceLock {
public:
    explicit SurfaceLock(SDL_Surface* surface);
    ~SurfaceLock();
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

private:
    SDL_Surface* surface_;
    bool locked_;
};
