// The frame loop and the order of the stages within a frame.
#include "app/frame_loop.h"

#include "medium/medium.h"
#include "medium/source.h"
#include "view/profile_curves.h"
#include "view/slice_view.h"
#include "view/surface.h"

AxisCells gatherFrame(SDL_Surface* screen)
{
    gatherSliceView(screen);
    return centreAxis();
}

void paintFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                const RunState& state, const AxisCells& axis)
{
    clearScreen(screen);
    paintSliceView(screen);
    {
        SurfaceLock lock(screen);
        drawProfileCurves(screen, axis, state.frameCounter, state.sourceActive);
    }
    drawMarksAndLabels(screen, markSurface, labels, state.frameCounter);
}

void drawFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
               const RunState& state)
{
    paintFrame(screen, markSurface, labels, state, gatherFrame(screen));
}

void drawGatheredFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                       const RunState& state, GatheredSlice cells)
{
    gatherSliceViewFrom(screen, cells);
    paintFrame(screen, markSurface, labels, state, centreAxisOf(cells));
}

void applySource(RunState& state)
{
    const int frame = state.frameCounter;
    if (takeSourceStage(state)) {
        injectSphericalSource(SOURCE_WAVELENGTH, frame);
    }
}

void advanceMedium(RunState& state, const std::function<void()>& alongside)
{
    applySource(state);
    stepMediumWhile(alongside);
}

void advanceFrameCounter(RunState& state)
{
    if (takeCountStage(state)) {
        swapFieldRoles();
    }
}

bool runFrame(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
              RunState& state, const PresentFrame& present, const NextCommand& nextCommand)
{
    // What the draw stage reads is fetched from the medium first. The source stage then changes
    // the medium, and while the other threads run the step this thread paints the window from
    // what was fetched and presents it: the picture is the one drawn before the source, as in
    // the stages' order, and nothing draws into the window after it is presented.
    const AxisCells axis = gatherFrame(screen);
    const RunState drawn = state;
    advanceMedium(state, [&] {
        paintFrame(screen, markSurface, labels, drawn, axis);
        present(screen, drawn);
    });
    const bool last = handleCommand(nextCommand(state), state, screen);
    advanceFrameCounter(state);
    return last;
}

void runFrames(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
               const PresentFrame& present, const NextCommand& nextCommand)
{
    RunState state;
    while (!runFrame(screen, markSurface, labels, state, present, nextCommand)) {
    }
}

void runFrameLoop(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels)
{
    runFrames(
        screen, markSurface, labels, [](SDL_Surface* window, const RunState&) { SDL_Flip(window); },
        [](const RunState&) { return pollCommand(); });
}
