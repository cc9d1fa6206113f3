// The stages of a frame on the real medium: the source's frames and the first pictures.
#include "frame_loop.h"
#include "medium.h"
#include "slice_view.h"
#include "source.h"
#include "surface.h"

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
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen = SDL_SetVideoMode(MEDIUM_SIZE, MEDIUM_SIZE, 24, SDL_HWSURFACE);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        mark = SDL_CreateRGBSurface(SDL_HWSURFACE, 1, 20, 24, 0, 0, 0, 0);
        ASSERT_NE(mark, nullptr) << SDL_GetError();
        initMedium();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    static SDL_Surface* screen;
    static SDL_Surface* mark;
};

SDL_Surface* FrameLoop::screen = nullptr;
SDL_Surface* FrameLoop::mark = nullptr;

// The source runs on frames 0 ... 480; the flag falls after the source stage of frame 480.
TEST_F(FrameLoop, SourceFlagFallsAfterFrame480)
{
    struct Case {
        int frame;
        bool activeAfter;
    } cases[] = {{0, true}, {479, true}, {480, false}};
    for (const Case& c : cases) {
        RunState state;
        state.frameCounter = c.frame;
        advanceMedium(state);
        EXPECT_EQ(state.sourceActive, c.activeAfter) << c.frame;
    }
    RunState stopped;
    stopped.frameCounter = 481;
    stopped.sourceActive = false;
    advanceMedium(stopped);
    EXPECT_FALSE(stopped.sourceActive);
    initMedium();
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
                    const auto* p = static_cast<const std::uint8_t*>(screen->pixels) +
                                    y * screen->pitch + 3 * x;
                    if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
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
// frame's counter, and the frame whose command is 'X' is the last.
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
            return state.frameCounter == 2 ? 'X' : Command{0};
        });
    const std::vector<std::string> want = {"present 0", "command 0", "present 1",
                                           "command 1", "present 2", "command 2"};
    EXPECT_EQ(calls, want);
    initMedium();
}

// The loop draws the window while the medium steps, from cells fetched before the source: every
// picture it presents equals the one drawn stage after stage (draw, then source, then step),
// pixel for pixel, the source's frames included.
TEST_F(FrameLoop, OverlappedFramesShowWhatTheStagesInOrderShow)
{
    constexpr int FRAMES = 6;
    const LabelSet noLabels;
    const std::size_t bytes = static_cast<std::size_t>(screen->pitch) * screen->h;
    auto picture = [&] {
        SurfaceLock lock(screen);
        const auto* pixels = static_cast<const std::uint8_t*>(screen->pixels);
        return std::vector<std::uint8_t>(pixels, pixels + bytes);
    };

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
        [&](const RunState& now) { return now.frameCounter == FRAMES - 1 ? 'X' : Command{0}; });

    ASSERT_EQ(overlapped.size(), inOrder.size());
    for (int frame = 0; frame < FRAMES; ++frame) {
        EXPECT_TRUE(overlapped[frame] == inOrder[frame]) << "frame " << frame;
    }
    EXPECT_FALSE(inOrder.front() == inOrder.back()) << "the source shows within a few frames";
    initMedium();
}

}  // namespace
