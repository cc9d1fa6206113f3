// The stages of a frame on the real medium: the first picture and the source flag.
#include "frame_loop.h"
#include "medium.h"

#include <gtest/gtest.h>

#include <SDL.h>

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

}  // namespace
