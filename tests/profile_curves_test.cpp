// The curve rules (heights, rows, joins, the reference height per column) and the curves drawn
// over an off-screen 24-bit surface. Only the centre axis of the medium is touched, so the test
// needs none of the rest of it.
#include "view/profile_curves.h"
#include "medium/medium.h"
#include "medium/source.h"
#include "tests/frame_support.h"
#include "view/surface.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(ProfileCurves, AmplitudeHeightTruncatesTowardZeroAndSaturates)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float cell;
        std::int32_t want;
    } cases[] = {
        {0.0f, 0},
        {1e-5f, 0},
        {27.0f, 0},
        {27.1f, 1},
        {-27.1f, -1},
        {-40.0f, -1},
        {136.0f, 5},
        {-136.0f, -5},
        {8460.0f, 313},
        {5.8e10f, 2145999962},  // the float is 57,999,998,976: just inside 32 bits
        {-5.8e10f, -2145999962},
        {5.81e10f, INT32_MAX},
        {-5.81e10f, INT32_MIN},
        {3e38f, INT32_MAX},
        {-3e38f, INT32_MIN},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {std::nanf(""), INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(amplitudeHeight(c.cell), c.want);
    }
}

TEST(ProfileCurves, AmplitudeRowIsDrawnOnlyInsideTheWindow)
{
    struct Case {
        std::int32_t height;
        std::optional<int> want;
    } cases[] = {
        {0, 312},  {1, 311},   {-1, 313},       {312, 0},        {-311, 623},
        {313, {}}, {-312, {}}, {INT32_MAX, {}}, {INT32_MIN, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(amplitudeRow(c.height), c.want);
    }
}

// The join fills the rows strictly between the two point rows, clipped to rows 0 ... 623.
TEST(ProfileCurves, JoinsFillBetweenNeighbouringPoints)
{
    struct Case {
        std::int32_t previous;
        std::int32_t height;
        std::optional<RowSpan> want;
    } cases[] = {
        {5, -5, RowSpan{308, 316}},
        {-5, 5, RowSpan{308, 316}},
        {0, 0, {}},
        {0, 1, {}},
        {1, 0, {}},
        {-7, -8, {}},
        {0, 2, RowSpan{311, 311}},
        {2, 0, RowSpan{311, 311}},
        {0, 313, RowSpan{0, 311}},
        {313, 0, RowSpan{0, 311}},
        {0, -400, RowSpan{313, 623}},
        {313, 400, {}},
        {-312, -313, {}},
        {INT32_MIN, INT32_MAX, RowSpan{0, 623}},
        {INT32_MAX, INT32_MIN, RowSpan{0, 623}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.previous << " -> " << c.height);
        EXPECT_EQ(amplitudeJoin(c.previous, c.height), c.want);
    }
}

TEST(ProfileCurves, ReferenceHeightsOnFrameZero)
{
    const float phase = sourcePhase(SOURCE_WAVELENGTH, 0);
    struct Case {
        int x;
        std::optional<int> want;
    } cases[] = {
        {0, {}},   {287, {}}, {288, {}}, {289, 2},  {300, 38}, {309, 58},
        {310, 59}, {311, 59}, {312, 59}, {313, 59}, {314, 59}, {315, 58},
        {324, 38}, {335, 2},  {336, {}}, {337, {}}, {623, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(referenceHeight(phase, c.x), c.want);
    }
}

// A quarter period into each half period the cosine is below 1e-5: a flat curve on every
// column the reference covers. Half a period in, it is 59 rows below the zero line.
TEST(ProfileCurves, ReferenceHeightsThroughThePeriod)
{
    for (int frame = 12; frame <= SOURCE_LAST_FRAME; frame += 24) {
        const float phase = sourcePhase(SOURCE_WAVELENGTH, frame);
        for (int x = 289; x <= 335; ++x) {
            EXPECT_EQ(referenceHeight(phase, x), 0) << "frame " << frame << ", column " << x;
        }
    }
    EXPECT_EQ(referenceHeight(sourcePhase(SOURCE_WAVELENGTH, 24), 312), -59);
    EXPECT_EQ(referenceHeight(sourcePhase(SOURCE_WAVELENGTH, 480), 312), 59);
}

// Draws on an off-screen surface filled with a grey the curves never use, so that every
// pixel they write shows. The centre axis of currentField is set per test and restored.
class CurveDrawing : public ::testing::Test {
protected:
    static constexpr Rgb BACKGROUND = {9, 9, 9};

    void SetUp() override
    {
        surface = createFrameSurface();
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        fillBackground();
        for (int x = 0; x < MEDIUM_SIZE; ++x) {
            saved[x] = axis(x);
            axis(x) = (x % 2 == 0) ? 0.0f : INITIAL_CELL_VALUE;
        }
    }
    void TearDown() override
    {
        for (int x = 0; x < MEDIUM_SIZE; ++x) {
            axis(x) = saved[x];
        }
        SDL_FreeSurface(surface);
    }

    void fillBackground()
    {
        SDL_FillRect(
            surface, nullptr,
            SDL_MapRGB(surface->format, BACKGROUND.red, BACKGROUND.green, BACKGROUND.blue));
    }

    static float& axis(int x) { return (*currentField)[x][MEDIUM_CENTER][MEDIUM_CENTER]; }

    Rgb pixel(int x, int y) const { return pixelColour(surface, x, y); }

    // The colour every row of column x shows.
    std::array<Rgb, MEDIUM_SIZE> column(int x) const
    {
        std::array<Rgb, MEDIUM_SIZE> rows{};
        for (int y = 0; y < MEDIUM_SIZE; ++y) {
            rows[y] = pixel(x, y);
        }
        return rows;
    }

    // Rows first ... last of column x show the colour, and the rows just outside do not.
    void expectSpan(int x, int first, int last, Rgb colour) const
    {
        SCOPED_TRACE(::testing::Message() << "column " << x);
        for (int y = first; y <= last; ++y) {
            EXPECT_EQ(pixel(x, y), colour) << "row " << y;
        }
        if (first > 0) {
            EXPECT_NE(pixel(x, first - 1), colour) << "row " << first - 1;
        }
        if (last < MEDIUM_SIZE - 1) {
            EXPECT_NE(pixel(x, last + 1), colour) << "row " << last + 1;
        }
    }

    SDL_Surface* surface = nullptr;
    std::array<float, MEDIUM_SIZE> saved{};
};

// At rest every height is 0: the blue points cover the whole zero line, nothing else is drawn.
TEST_F(CurveDrawing, AtRestOnlyRow312TurnsBlue)
{
    drawProfileCurves(surface, 500, false);
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        for (int y = 0; y < MEDIUM_SIZE; ++y) {
            const Rgb want = y == MEDIUM_CENTER ? AMPLITUDE_COLOUR : BACKGROUND;
            ASSERT_EQ(pixel(x, y), want) << x << ", " << y;
        }
    }
}

TEST_F(CurveDrawing, PointsJoinsAndClipping)
{
    axis(100) = 136.0f;   // 5: point at row 307, join 308 ... 311 up from column 99's 0
    axis(101) = -136.0f;  // -5: point at row 317, join 308 ... 316
    axis(150) = -40.0f;   // -1: row 313, no join
    axis(151) = 27.0f;    // 0: row 312, no join
    axis(200) = 8460.0f;  // 313: no point, its join reaches row 0
    axis(400) = std::numeric_limits<float>::quiet_NaN();
    axis(401) = -std::numeric_limits<float>::infinity();
    drawProfileCurves(surface, 500, false);

    expectSpan(100, 307, 311, AMPLITUDE_COLOUR);
    EXPECT_EQ(pixel(100, 312), ZERO_LINE_COLOUR);
    expectSpan(101, 308, 317, AMPLITUDE_COLOUR);
    expectSpan(150, 313, 313, AMPLITUDE_COLOUR);
    EXPECT_EQ(pixel(150, 312), ZERO_LINE_COLOUR);
    expectSpan(151, 312, 312, AMPLITUDE_COLOUR);
    expectSpan(200, 0, 311, AMPLITUDE_COLOUR);
    EXPECT_EQ(pixel(200, 312), ZERO_LINE_COLOUR);
    // Off-scale values: the join from the top of the window to the bottom fills the column.
    expectSpan(400, 0, 311, AMPLITUDE_COLOUR);
    expectSpan(401, 0, 623, AMPLITUDE_COLOUR);
}

// Zero line, then the amplitude curve, then the reference curve: red covers blue where they meet.
TEST_F(CurveDrawing, ReferenceCurveLiesOnTopWhileTheSourceIsActive)
{
    axis(312) = 1595.0f;  // 59: the blue point lies under the red curve at row 253
    drawProfileCurves(surface, 0, true);
    expectSpan(312, 252, 254, REFERENCE_COLOUR);
    expectSpan(313, 252, 254, REFERENCE_COLOUR);
    EXPECT_EQ(pixel(313, 312), AMPLITUDE_COLOUR);
    expectSpan(289, 309, 311, REFERENCE_COLOUR);
    expectSpan(335, 309, 311, REFERENCE_COLOUR);
    EXPECT_EQ(pixel(289, 312), AMPLITUDE_COLOUR);
    for (int x : {0, 288, 336, 623}) {
        for (const Rgb& rgb : column(x)) {
            EXPECT_NE(rgb, REFERENCE_COLOUR) << "column " << x;
        }
    }

    fillBackground();
    drawProfileCurves(surface, 0, false);
    EXPECT_EQ(pixel(312, 253), AMPLITUDE_COLOUR);
    for (int x = 289; x <= 335; ++x) {
        for (const Rgb& rgb : column(x)) {
            EXPECT_NE(rgb, REFERENCE_COLOUR) << "column " << x;
        }
    }
}

TEST_F(CurveDrawing, FlatReferenceCoversRows311To313)
{
    drawProfileCurves(surface, 36, true);
    for (int x = 289; x <= 335; ++x) {
        expectSpan(x, 311, 313, REFERENCE_COLOUR);
    }
    EXPECT_EQ(pixel(288, 312), AMPLITUDE_COLOUR);
    EXPECT_EQ(pixel(336, 312), AMPLITUDE_COLOUR);
}

}  // namespace
