// The view tests' fixture: an off-screen 24-bit surface like the window, made for each test.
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
