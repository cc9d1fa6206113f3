// What the tests and the benchmark share about frames: the surfaces a frame is drawn with, set
// up as start-up sets them up, and reading the pixels back.
#pragma once

#include "view/marks_labels.h"
#include "view/slice_view.h"

#include <SDL.h>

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

// The colour of pixel (x, y) in the surface's format, read as pixelValue reads it.
Rgb pixelColour(const SDL_Surface* surface, int x, int y);
