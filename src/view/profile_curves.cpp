// The profile curves. Not yet drawn.
#include "profile_curves.h"

void drawProfileCurves(SDL_Surface*, int, bool) {}
