// The frame's start-up shared by the window program and the recorder.
#include "app/frame_start.h"

#include <SDL_ttf.h>

// Runs the start-up steps one by one and hands a failure back as a value, with nullopt for
// success, so that the caller decides how to report it and end. The steps fill the caller's
// FrameArt in place, and the text library must be running before the labels are rendered.
std::optional<StartFailure> startTextLibrary()
{
    if (TTF_Init() != 0) {
        return StartFailure{"cannot start the text library", TTF_GetError()};
    }
    return std::nullopt;
}

std::optional<StartFailure> makeMarkSurface(FrameArt& art)
{
    art.markSurface = createMarkSurface();
    if (art.markSurface == nullptr) {
        return StartFailure{"cannot create the mark surface", SDL_GetError()};
    }
    return std::nullopt;
}

std::optional<StartFailure> makeLabels(FrameArt& art,
                                       const std::vector<std::string>& fontCandidates)
{
    art.labels = fontCandidates.empty() ? renderLabels() : renderLabels(fontCandidates);
    if (!art.labels.failure.empty()) {
        return StartFailure{art.labels.failure, art.labels.reason};
    }
    return std::nullopt;
}

std::optional<StartFailure> makeFrameArt(FrameArt& art,
                                         const std::vector<std::string>& fontCandidates)
{
    // A failure here returns before any label is rendered, so art.labels keeps the value it came
    // with.
    if (std::optional<StartFailure> failure = makeMarkSurface(art)) {
        return failure;
    }
    return makeLabels(art, fontCandidates);
}
