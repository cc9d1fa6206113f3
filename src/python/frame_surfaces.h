// The module's frame surface, mark surface and labels, made by the first run and kept for the
// process, as the programs keep theirs.
#pragma once

#include "app/frame_start.h"

#include <SDL.h>

struct FrameSurfaces {
    SDL_Surface* screen = nullptr;
    FrameArt art;
};

// The process's frame parts, made on the first call; raises RuntimeError where they cannot be
// made (and the next call tries again).
const FrameSurfaces& moduleFrameSurfaces();
