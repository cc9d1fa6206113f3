// The zero line, the amplitude curve along the centre axis and the source's reference curve.
#pragma once

#include <SDL.h>

// Draws the curves of every window column over the slice view, reading currentField.
void drawProfileCurves(SDL_Surface* screen, int frameCounter, bool sourceActive);
