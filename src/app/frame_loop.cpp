// The frame loop and the order of the stages within a frame.
#include "frame_loop.h"

#include "medium.h"
#include "profile_curves.h"
#include "slice_view.h"
#include "source.h"
#include "surface.h"

void drawFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
               const RunState& state)
{
    clearScreen(screen);
    drawSliceView(screen);
    {
        SurfaceLock lock(screen);
        drawProfileCurves(screen, state.frameCounter, state.sourceActive);
    }
    drawMarksAndLabels(screen, markSurface, labels, state.frameCounter);
}

void applySource(RunState& state)
{
    if (state.sourceActive) {
        injectSphericalSource(SOURCE_WAVELENGTH, state.frameCounter);
        if (state.frameCounter == SOURCE_LAST_FRAME) {
            state.sourceActive = false;
        }
    }
}

void advanceMedium(RunState& state, const std::function<void()>& alongside)
{
    applySource(state);
    stepMediumAlongside(alongside);
}

void advanceFrameCounter(RunState& state)
{
    if (state.frameCounter < FRAME_COUNTER_LIMIT) {
        ++state.frameCounter;
        if (state.frameCounter == AUTO_REVERSE_FRAME) {
            swapFieldRoles();
        }
    }
}

void runFrames(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
               const PresentFrame& present, const NextCommand& nextCommand)
{
    RunState state;
    for (;;) {
        drawFrame(screen, markSurface, labels, state);
        // The window is presented while the other threads step the medium: presenting reads
        // only the window, which nothing draws into until the next frame, and the step only
        // the medium. The source is applied before either, so present sees the frame's state
        // as it was drawn.
        const RunState drawn = state;
        advanceMedium(state, [&] { present(screen, drawn); });
        const bool last = handleCommand(nextCommand(state), state.frameCounter, screen);
        advanceFrameCounter(state);
        if (last) {
            return;
        }
    }
}

void runFrameLoop(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels)
{
    runFrames(
        screen, markSurface, labels, [](SDL_Surface* window, const RunState&) { SDL_Flip(window); },
        [](const RunState&) { return pollCommand(); });
}
