// The frame's benchmarks: each drawing stage, presenting, the whole draw stage and whole frames
// of the frame loop, on the window as start-up makes it.
#include "app/frame_loop.h"
#include "bench/bench.h"
#include "medium/source.h"
#include "tests/frame_support.h"
#include "tests/support.h"
#include "view/profile_curves.h"
#include "view/slice_view.h"
#include "view/surface.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The window, the mark surface and the labels as start-up makes them, once.
const FrameSurfaces& display()
{
    static const FrameSurfaces opened = [] {
        FrameSurfaces surfaces;
        const std::string error = openFrameSurfaces(surfaces, Labels::rendered);
        if (!error.empty()) {
            std::fprintf(stderr, "step_bench: %s\n", error.c_str());
            std::exit(1);
        }
        std::atexit(SDL_Quit);
        return surfaces;
    }();
    return opened;
}

// Whether window pixel (x, y) shows its cell of currentField in the colour of the ramp.
bool pixelShowsCell(SDL_Surface* screen, int x, int y)
{
    const Rgb colour = sliceColour(cellLevel((*currentField)[x][y][MEDIUM_CENTER]));
    const Uint32 want = SDL_MapRGB(screen->format, colour.red, colour.green, colour.blue);
    return pixelValue(screen, x, y) == (want & 0xFFFFFF);
}

bool sliceShowsMedium(SDL_Surface* screen)
{
    SurfaceLock lock(screen);
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        for (int y = 0; y < MEDIUM_SIZE - 1; ++y) {
            if (!pixelShowsCell(screen, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Rows 100 and 500 of a whole frame, in the columns where the amplitude curve and its runs
// stay between rows 162 and 462; the labels, marks and reference curve lie elsewhere.
bool frameShowsMedium(SDL_Surface* screen)
{
    SurfaceLock lock(screen);
    auto amplitude = [](int x) { return std::abs(0.037 * (*currentField)[x][312][312]); };
    for (int x = 1; x < MEDIUM_SIZE; ++x) {
        if (amplitude(x) < 150 && amplitude(x - 1) < 150 &&
            !(pixelShowsCell(screen, x, 100) && pixelShowsCell(screen, x, 500))) {
            return false;
        }
    }
    return true;
}

void benchClearScreen(benchmark::State& state)
{
    const FrameSurfaces& d = display();
    for (auto _ : state) {
        clearScreen(d.screen);
    }
    SurfaceLock lock(d.screen);
    for (int y = 0; y < MEDIUM_SIZE; ++y) {
        for (int x = 0; x < MEDIUM_SIZE; ++x) {
            if (pixelValue(d.screen, x, y) != 0) {
                state.SkipWithError("the cleared window is not black");
                return;
            }
        }
    }
}

void benchSliceView(benchmark::State& state)
{
    prepareMedium();
    const FrameSurfaces& d = display();
    for (auto _ : state) {
        drawSliceView(d.screen);
    }
    if (!sliceShowsMedium(d.screen)) {
        state.SkipWithError("the slice view does not show the medium");
    }
}

// With the reference curve, the most to draw. Checked where the reference curve does not reach:
// each column shows the amplitude curve's point at its row.
void benchProfileCurves(benchmark::State& state)
{
    prepareMedium();
    const FrameSurfaces& d = display();
    for (auto _ : state) {
        SurfaceLock lock(d.screen);
        drawProfileCurves(d.screen, 0, true);
    }
    const AxisCells axis = centreAxis();
    const float phase = sourcePhase(SOURCE_WAVELENGTH, 0);
    SurfaceLock lock(d.screen);
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        const std::optional<int> row = amplitudeRow(amplitudeHeight(axis[x]));
        if (row && !referenceHeight(phase, x) &&
            pixelColour(d.screen, x, *row) != AMPLITUDE_COLOUR) {
            state.SkipWithError("a column does not show the amplitude curve");
            return;
        }
    }
}

// Frame 0: both grey marks and the white marker on the centre column.
void benchMarksAndLabels(benchmark::State& state)
{
    const FrameSurfaces& d = display();
    for (auto _ : state) {
        drawMarksAndLabels(d.screen, d.markSurface, d.labels, 0);
    }
    const Rgb grey{MARK_COLOUR.r, MARK_COLOUR.g, MARK_COLOUR.b};
    const Rgb white{MARKER_COLOUR.r, MARKER_COLOUR.g, MARKER_COLOUR.b};
    const int bottom = MARK_TOP + MARK_HEIGHT - 1;
    SurfaceLock lock(d.screen);
    if (pixelColour(d.screen, MARK_LEFT_X, MARK_TOP) != grey ||
        pixelColour(d.screen, MARK_RIGHT_X, bottom) != grey ||
        pixelColour(d.screen, MEDIUM_CENTER, MARK_TOP) != white ||
        pixelColour(d.screen, MEDIUM_CENTER, bottom) != white) {
        state.SkipWithError("the marks are not where they belong");
    }
}

void benchDrawFrame(benchmark::State& state)
{
    prepareMedium();
    const FrameSurfaces& d = display();
    const RunState first;
    for (auto _ : state) {
        drawFrame(d.screen, d.markSurface, d.labels, first);
    }
    if (!frameShowsMedium(d.screen)) {
        state.SkipWithError("the frame does not show the medium");
    }
}

// What presenting shows is the driver's business; each call is checked to succeed.
void benchPresent(benchmark::State& state)
{
    const FrameSurfaces& d = display();
    for (auto _ : state) {
        if (SDL_Flip(d.screen) != 0) {
            state.SkipWithError("presenting the window failed");
            break;
        }
    }
}

// The frame loop's own frame (the window painted and presented while the medium steps), frame
// after frame from frame 0; then one more picture is checked.
void benchFrame(benchmark::State& state, int threads)
{
    prepareMedium();
    const FrameSurfaces& d = display();
    const ThreadCount count(threads);
    RunState run;
    const PresentFrame flip = [](SDL_Surface* window, const RunState&) { SDL_Flip(window); };
    const NextCommand poll = [](const RunState&) { return pollCommand(); };
    for (auto _ : state) {
        runFrame(d.screen, d.markSurface, d.labels, run, flip, poll);
    }
    drawFrame(d.screen, d.markSurface, d.labels, run);
    if (!frameShowsMedium(d.screen)) {
        state.SkipWithError("a frame did not show the medium");
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * INTERIOR_CELLS));
}

}  // namespace

void registerFrameBenchmarks()
{
    registerTimed("ClearScreen", benchClearScreen);
    registerTimed("SliceView", benchSliceView);
    registerTimed("ProfileCurves", benchProfileCurves);
    registerTimed("MarksAndLabels", benchMarksAndLabels);
    registerTimed("DrawFrame", benchDrawFrame);
    registerTimed("Present", benchPresent);
    registerTimed(withThreads("Frame", allThreads), benchFrame, allThreads);
}
