// The colour ramp and the cross-section drawn from the real medium.
#include "view/slice_view.h"
#include "medium/medium.h"
#include "tests/frame_support.h"
#include "tests/surface_fixtures.h"
#include "view/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The wanted colours follow from the level, the cell cut towards zero. Up to 255 the main channel
// is the level and blue is half of it, rounded down; above that the main channel stays at 255 and
// the third one gets the level less 255. So 256 gives {1, 255, 128}. Green leads for positive
// levels, red for negative ones, and beyond 510 either way the colour stays white.
TEST(SliceColour, BandEdges)
{
    struct Case {
        float cell;
        Rgb want;
    } cases[] = {
        {0.0f, {0, 0, 0}},          {1e-5f, {0, 0, 0}},         {0.99f, {0, 0, 0}},
        {-0.99f, {0, 0, 0}},        {1.0f, {0, 1, 0}},          {-1.0f, {1, 0, 0}},
        {255.9f, {0, 255, 127}},    {256.0f, {1, 255, 128}},    {510.0f, {255, 255, 255}},
        {509.5f, {254, 255, 254}},  {-255.9f, {255, 0, 127}},   {-256.0f, {255, 1, 128}},
        {-510.0f, {255, 255, 255}}, {-509.9f, {255, 254, 254}}, {3.0f, {0, 3, 1}},
        {-3.7f, {3, 0, 1}},         {511.0f, {255, 255, 255}},  {-100000.0f, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(sliceColour(cellLevel(c.cell)), c.want);
    }
}

TEST(SliceColour, NonFiniteAndHugeValuesShowWhite)
{
    const float inf = std::numeric_limits<float>::infinity();
    // C++ leaves the conversion of NaN, or of a value outside the integer's range, undefined, so
    // cellLevel has to settle these before it converts. 2147483648 is 2^31, the first float too
    // large for 32 bits.
    const float cases[] = {std::nanf(""), -std::nanf(""), inf,   -inf,
                           2147483648.0f, -2147483648.0f, 3e38f, -3e38f};
    for (float cell : cases) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(sliceColour(cellLevel(cell)), (Rgb{255, 255, 255}));
    }
    EXPECT_EQ(cellLevel(-2147483648.0f), INT32_MIN);
    // The largest float below 2^31, which is 2^31 - 128, still fits and must come through exactly.
    EXPECT_EQ(cellLevel(2147483520.0f), 2147483520);
    // Rounding down instead of towards zero would give -1 here and tint a cell that should be
    // black.
    EXPECT_EQ(cellLevel(-0.7f), 0);
    EXPECT_EQ(cellLevel(-256.2f), -256);
    // INT32_MIN has no positive counterpart in 32 bits, so a ramp that simply negated the level
    // would overflow on it.
    EXPECT_EQ(sliceColour(INT32_MIN), (Rgb{255, 255, 255}));
    EXPECT_EQ(sliceColour(INT32_MAX), (Rgb{255, 255, 255}));
}

// Window x is the plane, y the row, of column 312; row 623 is never painted.
TEST_F(Surface24, SliceShowsCentreColumnOfCurrentField)
{
    initMedium();
    // The view leaves row 623 alone, but the count below covers it, so that row has to be black
    // beforehand.
    clearScreen(surface);
    drawSliceView(surface);
    int lit = 0;
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        for (int y = 0; y < MEDIUM_SIZE; ++y) {
            lit += !(pixel(x, y) == Rgb{0, 0, 0});
        }
    }
    EXPECT_EQ(lit, 0) << "a medium at rest is black";

    (*currentField)[100][200][MEDIUM_CENTER] = 300.0f;
    (*currentField)[100][201][MEDIUM_CENTER + 1] = 300.0f;  // another column: not shown
    (*currentField)[5][622][MEDIUM_CENTER] = -1.0f;
    (*currentField)[7][623][MEDIUM_CENTER] = 300.0f;  // row 623: not painted
    (*otherField)[9][9][MEDIUM_CENTER] = 300.0f;      // the other level: not shown
    // The ramp has no grey between black and white, so a pixel still at 9, 9, 9 was not painted,
    // and a black one was.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 9, 9, 9));
    drawSliceView(surface);
    // Level 300 is past 255: red is 300 - 255 = 45, green is full, blue is 300 / 2 = 150.
    EXPECT_EQ(pixel(100, 200), (Rgb{45, 255, 150}));
    EXPECT_EQ(pixel(100, 201), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(5, 622), (Rgb{1, 0, 0}));
    EXPECT_EQ(pixel(7, 623), (Rgb{9, 9, 9}));
    EXPECT_EQ(pixel(9, 9), (Rgb{0, 0, 0}));
    // The fields are shared by the whole test program, so the cells set here must not reach later
    // tests.
    initMedium();
}

// Every level from beyond -511 to beyond 511, and values with no level, on the default 24-bit
// layout and on one with red and blue exchanged: each pixel is its cell's ramp colour mapped
// for that surface.
TEST(SliceView, EveryPixelIsItsCellsColourInTheSurfacesFormat)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {std::nanf(""), inf, -inf, 3e9f, -3e9f, -0.0f};
    initMedium();
    int k = 0;
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        for (int y = 0; y < MEDIUM_SIZE; ++y, ++k) {
            // The 624 * 624 cells run through the 2801 ramp values 139 times. As 97 and 2801 share
            // no factor, the special values displace a different ramp value each time and no level
            // is lost.
            const float ramp = -700.0f + (k % 2801) * 0.5f;  // -700 to 700 in halves
            (*currentField)[x][y][MEDIUM_CENTER] =
                k % 97 == 0 ? specials[(k / 97) % std::size(specials)] : ramp;
        }
    }
    // Zero masks ask SDL for its default layout; the second row puts red in the lowest byte.
    const Uint32 layouts[][3] = {{0, 0, 0}, {0x0000FF, 0x00FF00, 0xFF0000}};
    for (const auto& masks : layouts) {
        SCOPED_TRACE(masks[0]);
        SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, MEDIUM_SIZE, MEDIUM_SIZE, 24,
                                                    masks[0], masks[1], masks[2], 0);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        drawSliceView(surface);
        int wrong = 0;
        for (int x = 0; x < MEDIUM_SIZE; ++x) {
            for (int y = 0; y < MEDIUM_SIZE - 1; ++y) {
                // The expected colour comes from the same two functions, whose values the
                // SliceColour tests fix. What is tested here is the place of each pixel and its
                // packing.
                const Rgb colour = sliceColour(cellLevel((*currentField)[x][y][MEDIUM_CENTER]));
                const Uint32 want =
                    SDL_MapRGB(surface->format, colour.red, colour.green, colour.blue);
                // Mismatches are counted, so a broken view gives one failure per layout and not
                // hundreds of thousands.
                wrong += pixelValue(surface, x, y) != (want & 0xFFFFFF);
            }
        }
        EXPECT_EQ(wrong, 0);
        SDL_FreeSurface(surface);
    }
    initMedium();
}

}  // namespace
