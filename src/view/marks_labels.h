// The scale marks, the travelling marker and the five text labels: the last layer of a frame.
#pragma once

#include <SDL.h>

#include <array>

// The five rendered labels, in drawing order.
struct LabelSet {
    std::array<SDL_Surface*, 5> surfaces{};
};

// Opens the font and renders the five labels once.
LabelSet renderLabels();

// Draws the two scale marks, the marker while frameCounter is below 312, then the labels.
void drawMarksAndLabels(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                        int frameCounter);
