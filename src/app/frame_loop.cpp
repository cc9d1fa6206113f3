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

void advanceMedium(RunState& state, const std::function<void()>& alongside)
{
    if (state.sourceActive) {
        injectSphericalSource(SOURCE_WAVELENGTH, state.frameCounter);
        if (state.frameCounter == SOURCE_LAST_FRAME) {
            state.sourceActive = false;
        }
    }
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

void runFrameLoop(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels)
{
    RunState state;
    for (;;) {
        drawFrame(screen, markSurface, labels, state);
        // The window is presented while the other threads step the medium: presenting reads
        // only the window, which nothing draws into until the next frame, and the step only
        // the medium. The source is applied before either.
        advanceMedium(state, [screen] { SDL_Flip(screen); });
        const bool last = handleCommand(pollCommand(), state.frameCounter, screen);
        advanceFrameCounter(state);
        if (last) {
            return;
        }
    }
}
