// The window, and pixel access on 24-bit surfaces: one mapped colour into the 3 bytes of a
// pixel, and clearing.
#pragma once

#include <SDL.h>

#include <cstdint>

// Opens the window: MEDIUM_SIZE x MEDIUM_SIZE pixels of 24 bits, a hardware surface where the
// driver has one. The video subsystem must be started. Null on failure, with the reason in
// SDL_GetError.
SDL_Surface* openWindow();

// Writes the three low bytes of colour into pixel (x, y) of a 24-bit surface, in the library's
// byte order for 24-bit pixels. Writes exactly those 3 bytes; a position outside the surface
// writes nothing. The caller holds the surface lock if the surface needs one.
void putPixel(SDL_Surface* surface, int x, int y, std::uint32_t colour);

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
