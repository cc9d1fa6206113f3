// The stages of a frame on the real medium: the source's frames, the first pictures, and one
// frame at each of the thresholds of the counter.
#include "app/frame_loop.h"
#include "medium/medium.h"
#include "medium/source.h"
#include "tests/frame_support.h"
#include "view/slice_view.h"
#include "view/surface.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class FrameLoop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FrameSurfaces surfaces;
        const std::string error = openFrameSurfaces(surfaces, Labels::none);
        ASSERT_EQ(error, "");
        screen = surfaces.screen;
        mark = surfaces.markSurface;
        initMedium();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    // The window's bytes as they are now.
    static std::vector<std::uint8_t> picture()
    {
        SurfaceLock lock(screen);
        const auto* pixels = static_cast<const std::uint8_t*>(screen->pixels);
        return {pixels, pixels + static_cast<std::size_t>(screen->pitch) * screen->h};
    }

    static SDL_Surface* screen;
    static SDL_Surface* mark;
};

SDL_Surface* FrameLoop::screen = nullptr;
SDL_Surface* FrameLoop::mark = nullptr;

// The source runs on frames 0 ... 480; the flag falls in the source stage of frame 480, and a
// source that has stopped changes no cell. (That the source stage of a whole frame lowers it
// shows in the table of thresholds below.)
TEST_F(FrameLoop, SourceFlagFallsAfterFrame480)
{
    struct Case {
        int frame;
        bool activeAfter;
    } cases[] = {{0, true}, {479, true}, {480, false}};
    for (const Case& c : cases) {
        RunState state;
        state.frameCounter = c.frame;
        applySource(state);
        EXPECT_EQ(state.sourceActive, c.activeAfter) << c.frame;
    }
    initMedium();
    RunState stopped;
    stopped.frameCounter = 481;
    stopped.sourceActive = false;
    applySource(stopped);
    EXPECT_FALSE(stopped.sourceActive);
    EXPECT_EQ((*currentField)[MEDIUM_CENTER][MEDIUM_CENTER][MEDIUM_CENTER], INITIAL_CELL_VALUE);
    EXPECT_EQ((*otherField)[MEDIUM_CENTER][MEDIUM_CENTER][MEDIUM_CENTER], INITIAL_CELL_VALUE);
}

// Without time steps the applications simply add up at the centre. Over frames 0 ... 480 the
// cosine sums to 1 (ten whole periods and frame 480), so the centre gains 9: one application
// fewer leaves about 0, one more about 17.9, and skipping frame 0 gives 8.92.
TEST_F(FrameLoop, SourceIsAppliedOnFrames0To480Only)
{
    RunState state;
    for (; state.frameCounter < AUTO_REVERSE_FRAME; ++state.frameCounter) {
        applySource(state);
        EXPECT_EQ(state.sourceActive, state.frameCounter < SOURCE_LAST_FRAME) << state.frameCounter;
    }
    const float centre = (*currentField)[MEDIUM_CENTER][MEDIUM_CENTER][MEDIUM_CENTER];
    EXPECT_NEAR(centre, 9.0, 0.01);
    EXPECT_NEAR((*otherField)[MEDIUM_CENTER][MEDIUM_CENTER][MEDIUM_CENTER], -9.0, 0.01);
    initMedium();
}

// The first frame shows a black cross-section; from the second on, a pattern around the centre
// that grows every frame and stays inside the square the disturbance can have reached: the
// level shown after n steps differs from rest only within offsets -(23 + n) ... 22 + n.
TEST_F(FrameLoop, SliceShowsAPatternGrowingFromTheCentre)
{
    initMedium();
    RunState state;
    long previousLit = 0;
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        clearScreen(screen);
        drawSliceView(screen);
        long lit = 0;
        long outside = 0;
        {
            SurfaceLock lock(screen);
            for (int x = 0; x < MEDIUM_SIZE; ++x) {
                for (int y = 0; y < MEDIUM_SIZE; ++y) {
                    if (pixelValue(screen, x, y) == 0) {
                        continue;
                    }
                    ++lit;
                    const int reach = 23 + frame;
                    outside += x - MEDIUM_CENTER < -reach || x - MEDIUM_CENTER > reach - 1 ||
                               y - MEDIUM_CENTER < -reach || y - MEDIUM_CENTER > reach - 1;
                }
            }
        }
        if (frame == 0) {
            EXPECT_EQ(lit, 0);
        } else {
            EXPECT_GT(lit, previousLit);
            EXPECT_EQ(outside, 0);
        }
        previousLit = lit;
        advanceMedium(state);
        advanceFrameCounter(state);
    }
    initMedium();
}

// The one loop body: each frame is presented before its command is asked for, both see the
// frame's counter, and the frame whose command is quit is the last.
TEST_F(FrameLoop, RunFramesPresentsThenAsksForTheCommand)
{
    initMedium();
    std::vector<std::string> calls;
    const LabelSet noLabels;
    runFrames(
        screen, mark, noLabels,
        [&](SDL_Surface* presented, const RunState& state) {
            EXPECT_EQ(presented, screen);
            calls.push_back("present " + std::to_string(state.frameCounter));
        },
        [&](const RunState& state) {
            calls.push_back("command " + std::to_string(state.frameCounter));
            return state.frameCounter == 2 ? Command::quit : Command::none;
        });
    const std::vector<std::string> want = {"present 0", "command 0", "present 1",
                                           "command 1", "present 2", "command 2"};
    EXPECT_EQ(calls, want);
    initMedium();
}

// The loop draws the window while the medium steps, from cells fetched before the source: every
// picture it presents equals, pixel for pixel, the one the stages make one after another (draw,
// present, source, step), the source's frames included.
TEST_F(FrameLoop, OverlappedFramesShowWhatTheStagesInOrderShow)
{
    constexpr int FRAMES = 6;
    const LabelSet noLabels;

    initMedium();
    std::vector<std::vector<std::uint8_t>> inOrder;
    RunState state;
    for (int frame = 0; frame < FRAMES; ++frame) {
        drawFrame(screen, mark, noLabels, state);
        inOrder.push_back(picture());
        applySource(state);
        stepMedium();
        advanceFrameCounter(state);
    }

    initMedium();
    std::vector<std::vector<std::uint8_t>> overlapped;
    runFrames(
        screen, mark, noLabels,
        [&](SDL_Surface*, const RunState&) { overlapped.push_back(picture()); },
        [&](const RunState& now) {
            return now.frameCounter == FRAMES - 1 ? Command::quit : Command::none;
        });

    ASSERT_EQ(overlapped.size(), inOrder.size());
    for (int frame = 0; frame < FRAMES; ++frame) {
        EXPECT_TRUE(overlapped[frame] == inOrder[frame]) << "frame " << frame;
    }
    EXPECT_FALSE(inOrder.front() == inOrder.back()) << "the source shows within a few frames";
    initMedium();
}

// A picture drawn from a gathered slice is the one drawn from the medium it was gathered from,
// curves, reference curve and labels included.
TEST_F(FrameLoop, GatheredFrameShowsWhatTheMediumShows)
{
    const LabelSet noLabels;
    initMedium();
    RunState state;
    for (int frame = 0; frame < 30; ++frame) {
        applySource(state);
        stepMedium();
        advanceFrameCounter(state);
    }
    drawFrame(screen, mark, noLabels, state);
    const std::vector<std::uint8_t> fromMedium = picture();
    std::vector<float> slice(static_cast<std::size_t>(MEDIUM_SIZE) * MEDIUM_SIZE);
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        for (int y = 0; y < MEDIUM_SIZE; ++y) {
            slice[static_cast<std::size_t>(x) * MEDIUM_SIZE + y] =
                (*currentField)[x][y][MEDIUM_CENTER];
        }
    }
    clearScreen(screen);
    drawGatheredFrame(screen, mark, noLabels, state, slice);
    EXPECT_TRUE(picture() == fromMedium);
    initMedium();
}

// One whole frame from a prepared state and a given command, at each threshold of the counter:
// the picture it presents is the one the draw stage makes before anything else (at 480 the
// source changes the medium after it), and afterwards the counter, the source flag and the roles
// are as the stages say. The step exchanges the roles once; a reversal exchanges them again.
TEST_F(FrameLoop, RunFrameAtTheThresholds)
{
    struct Case {
        const char* what;
        int frame;
        bool sourceActive;
        Command command;
        int counterAfter;
        bool sourceActiveAfter;
        bool reversed;
    } cases[] = {
        {"the source's last frame", 480, true, Command::none, 481, false, false},
        {"r too early", 528, false, Command::reverse, 529, false, false},
        {"r on its first frame", 529, false, Command::reverse, 530, false, true},
        {"the automatic reversal", 575, false, Command::none, 576, false, true},
        {"r cancelling the automatic reversal", 575, false, Command::reverse, 576, false, false},
        {"the counter's last rise", 4999, false, Command::none, 5000, false, false},
        {"r with the counter stopped", 5000, false, Command::reverse, 5000, false, true},
        {"quit, the counter moved on all the same", 600, false, Command::quit, 601, false, false},
    };
    const LabelSet noLabels;
    initMedium();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunState state;
        state.frameCounter = c.frame;
        state.sourceActive = c.sourceActive;

        // The same frame worked out ahead, as a sweep plans it.
        RunState planned = state;
        const FrameEffects effects = advanceRunState(planned, c.command);
        EXPECT_EQ(effects.source, c.sourceActive);
        EXPECT_EQ(effects.sourceFrame, c.sourceActive ? c.frame : 0);
        EXPECT_EQ(effects.reversed, c.reversed);
        EXPECT_EQ(planned.frameCounter, c.counterAfter);
        EXPECT_EQ(planned.sourceActive, c.sourceActiveAfter);
        EXPECT_EQ(planned.timeReversed, c.reversed);

        drawFrame(screen, mark, noLabels, state);
        const std::vector<std::uint8_t> drawn = picture();
        Field* const current = currentField;
        Field* const other = otherField;

        std::vector<std::uint8_t> presented;
        int commandsAsked = 0;
        const bool last = runFrame(
            screen, mark, noLabels, state,
            [&](SDL_Surface*, const RunState& shown) {
                EXPECT_EQ(shown.frameCounter, c.frame);
                presented = picture();
            },
            [&](const RunState&) {
                ++commandsAsked;
                return c.command;
            });

        EXPECT_EQ(last, c.command == Command::quit);
        EXPECT_EQ(commandsAsked, 1);
        EXPECT_TRUE(presented == drawn);
        EXPECT_EQ(state.frameCounter, c.counterAfter);
        EXPECT_EQ(state.sourceActive, c.sourceActiveAfter);
        EXPECT_EQ(state.timeReversed, c.reversed);
        EXPECT_EQ(currentField, c.reversed ? current : other);
        EXPECT_EQ(otherField, c.reversed ? other : current);
    }
    initMedium();
}

}  // namespace
