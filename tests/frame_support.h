// What the tests and the benchmark share about frames: the surfaces a frame is drawn with, set
// up as start-up sets them up, and reading the pixels back.
#pragma once

#include "view/marks_labels.h"
#include "view/slice_view.h"

#include <SDL.h>

#include <cstdint>
#include <string>

// The window, the mark surface and the labels, from the view's own functions.
struct FrameSurfaces {
    SDL_Surface* screen = nullptr;
    SDL_Surface* markSurface = nullptr;
    LabelSet labels;  // empty (nothing drawn) unless asked for
};

enum class Labels { none, rendered };

// Starts the video subsystem (the dummy driver unless SDL_VIDEODRIVER names one), opens the
// window and makes the mark surface; with Labels::rendered also starts the text library and
// renders the labels, from the font in the working directory. Answers an error line, empty on
// success. SDL_Quit ends it all.
std::string openFrameSurfaces(FrameSurfaces& surfaces, Labels labels);

// An off-screen MEDIUM_SIZE x MEDIUM_SIZE surface of 24 bits with the library's default masks,
// as the window has, for the view's tests to draw on; null on failure, with the reason in
// SDL_GetError. SDL_FreeSurface releases it.
SDL_Surface* createSurface24();

// The 24-bit value of pixel (x, y), read as putPixel writes it; the caller holds the surface lock
// if the surface needs one.
std::uint32_t pixelValue(const SDL_Surface* surface, int x, int y);

// The colour of pixel (x, y) in the surface's format.
Rgb pixelColour(const SDL_Surface* surface, int x, int y);
