// The frame's start-up that the window program and the recorder share, in one order: the text
// library first, then (after each program's own surface) the mark surface, then the labels.
#pragma once

#include "view/marks_labels.h"

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

// A start-up step that failed: what could not be done, and the library's reason.
struct StartFailure {
    std::string what;
    std::string why;
};

// Starts the text library, before any window or surface.
std::optional<StartFailure> startTextLibrary();

// What every frame draws besides the medium: the mark surface and the labels, made once and
// kept for the whole process.
struct FrameArt {
    SDL_Surface* markSurface = nullptr;
    LabelSet labels;
};

// Makes the mark surface, then renders the labels; the text library must be started. Stops at
// the first failure and answers it. The font is the first of fontCandidates that exists; none
// given, the programs' (fontFileCandidates of this executable).
std::optional<StartFailure> makeFrameArt(FrameArt& art,
                                         const std::vector<std::string>& fontCandidates = {});

// The two halves of makeFrameArt, for the window program, which sets its caption and the
// medium's start values between them.
std::optional<StartFailure> makeMarkSurface(FrameArt& art);
std::optional<StartFailure> makeLabels(FrameArt& art,
                                       const std::vector<std::string>& fontCandidates = {});
