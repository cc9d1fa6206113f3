// The tests' fixtures of surfaces: an off-screen 24-bit surface like the window, made for each
// test, and the window itself, opened once for a suite.
#pragma once

#include "tests/frame_support.h"
#include "view/slice_view.h"
#include "view/surface.h"

#include <SDL.h>
#include <gtest/gtest.h>

class Surface24 : public ::testing::Test {
protected:
    void SetUp() override
    {
        surface = createFrameSurface();
        ASSERT_NE(surface, nullptr) << SDL_GetError();
    }
    void TearDown() override { SDL_FreeSurface(surface); }

    Rgb pixel(int x, int y) const { return pixelColour(surface, x, y); }

    SDL_Surface* surface = nullptr;
};

// Starts the video subsystem and opens the window before a suite's first test; SDL_Quit after
// its last one closes both.
class WindowSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen = openWindow();
        ASSERT_NE(screen, nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    static inline SDL_Surface* screen = nullptr;
};
