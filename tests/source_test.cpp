// The spherical source on the real medium: its radial profile, the cells one application
// writes and the values it leaves, and how far its disturbance has travelled after each step.
#include "medium/source.h"
#include "medium/medium.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int HALF_WIDTH = SOURCE_WAVELENGTH / 2;  // 24

// The angle the source forms for a cell at the given radius.
double angleAt(float radius)
{
    return static_cast<double>(radius) * TWO_PI / SOURCE_WAVELENGTH;
}

TEST(ImpulseProfile, TellingValues)
{
    struct Case {
        float radius;
        float want;
    } cases[] = {
        {0.0f, 0.99999982f},   {1.0f, 0.99714667f},      {12.0f, 0.63661975f},
        {23.0f, 0.043354172f}, {24.0f, -2.7827534e-08f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        EXPECT_EQ(impulseProfile(angleAt(c.radius)), c.want);
    }
    // Below 0.001 the angle becomes 0.001 in single precision: 1 - 3 * 2^-24, not 1 and not NaN.
    for (double angle : {0.0, 1e-300, 0.000999}) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(impulseProfile(angle)), 0x3F7FFFFDu) << angle;
    }
    // The sphere's surface lies at pi in single precision, the first zero of sin(x)/x.
    EXPECT_EQ(angleAt(24.0f), static_cast<double>(3.14159265358979f));
}

class Source : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initMedium(); }

    void TearDown() override { restoreBlock(); }

    // Puts the start value back into the block the source visits, in both fields.
    static void restoreBlock()
    {
        for (Field* field : {&firstField, &secondField}) {
            for (int z = MEDIUM_CENTER - HALF_WIDTH; z <= MEDIUM_CENTER + HALF_WIDTH; ++z) {
                for (int y = MEDIUM_CENTER - HALF_WIDTH; y <= MEDIUM_CENTER + HALF_WIDTH; ++y) {
                    for (int x = MEDIUM_CENTER - HALF_WIDTH; x <= MEDIUM_CENTER + HALF_WIDTH; ++x) {
                        (*field)[z][y][x] = INITIAL_CELL_VALUE;
                    }
                }
            }
        }
    }

    static float& at(Field* field, int i, int j, int k)
    {
        return (*field)[MEDIUM_CENTER + i][MEDIUM_CENTER + j][MEDIUM_CENTER + k];
    }
};

// The block runs from -24 to +23 on each axis, so the ball of radius 24 loses its three
// positive poles: 57,774 of its 57,777 cells are written, 27 of the 30 on its surface.
TEST_F(Source, OneCallWritesTheBallWithinTheBlock)
{
    injectSphericalSource(SOURCE_WAVELENGTH, 0);
    for (Field* field : {currentField, otherField}) {
        SCOPED_TRACE(field == currentField ? "currentField" : "otherField");
        long changed = 0;
        long outsideBall = 0;
        long onSurface = 0;
        int low = MEDIUM_SIZE;
        int high = -1;
        for (int z = 0; z < MEDIUM_SIZE; ++z) {
            for (int y = 0; y < MEDIUM_SIZE; ++y) {
                for (int x = 0; x < MEDIUM_SIZE; ++x) {
                    const float start = (z > 0 && y > 0 && x > 0) ? INITIAL_CELL_VALUE : 0.0f;
                    if (std::bit_cast<std::uint32_t>((*field)[z][y][x]) ==
                        std::bit_cast<std::uint32_t>(start)) {
                        continue;
                    }
                    ++changed;
                    const int i = z - MEDIUM_CENTER;
                    const int j = y - MEDIUM_CENTER;
                    const int k = x - MEDIUM_CENTER;
                    const int squares = i * i + j * j + k * k;
                    outsideBall += squares > HALF_WIDTH * HALF_WIDTH;
                    onSurface += squares == HALF_WIDTH * HALF_WIDTH;
                    low = std::min({low, z, y, x});
                    high = std::max({high, z, y, x});
                }
            }
        }
        EXPECT_EQ(changed, 57774);
        EXPECT_EQ(outsideBall, 0);
        EXPECT_EQ(onSurface, 27);
        EXPECT_EQ(low, 288);
        EXPECT_EQ(high, 335);
    }
}

// The cells of the block -24 ... 24 around the centre, copied out of a field.
constexpr int BLOCK_SIDE = 2 * HALF_WIDTH + 1;
using Block = std::vector<float>;

std::size_t blockIndex(int i, int j, int k)
{
    return (static_cast<std::size_t>(i + HALF_WIDTH) * BLOCK_SIDE + (j + HALF_WIDTH)) * BLOCK_SIDE +
           (k + HALF_WIDTH);
}

Block copyBlock(const Field& field)
{
    Block block(static_cast<std::size_t>(BLOCK_SIDE) * BLOCK_SIDE * BLOCK_SIDE);
    for (int i = -HALF_WIDTH; i <= HALF_WIDTH; ++i) {
        for (int j = -HALF_WIDTH; j <= HALF_WIDTH; ++j) {
            for (int k = -HALF_WIDTH; k <= HALF_WIDTH; ++k) {
                block[blockIndex(i, j, k)] =
                    field[MEDIUM_CENTER + i][MEDIUM_CENTER + j][MEDIUM_CENTER + k];
            }
        }
    }
    return block;
}

// The source as written, one cell at a time, every value computed where it is used.
void injectLiterally(Block& current, Block& other, int frame)
{
    const int wavelength = SOURCE_WAVELENGTH;
    const auto amplitude =
        static_cast<float>(SOURCE_AMPLITUDE_NUMERATOR / (wavelength * wavelength * wavelength));
    const int h = wavelength / 2;
    const auto phase = static_cast<float>(static_cast<double>(TWO_PI) * frame / wavelength);
    const double strength = std::cos(static_cast<double>(phase));
    for (int i = -h; i < h; ++i) {
        for (int j = -h; j < h; ++j) {
            for (int k = -h; k < h; ++k) {
                const auto r =
                    static_cast<float>(std::sqrt(static_cast<double>(i * i + j * j + k * k)));
                if (r > static_cast<float>(h)) {
                    continue;
                }
                const double angle = static_cast<double>(r) * TWO_PI / wavelength;
                const double impulse = strength * impulseProfile(angle) * amplitude;
                float& currentCell = current[blockIndex(i, j, k)];
                float& otherCell = other[blockIndex(i, j, k)];
                currentCell = static_cast<float>(currentCell + impulse);
                otherCell = static_cast<float>(otherCell - impulse);
            }
        }
    }
}

// Frame after frame of every phase, with the cells drifting ever further from their start
// values, the source leaves exactly what the one-cell-at-a-time rule leaves.
TEST_F(Source, MatchesTheCellByCellRuleBitForBit)
{
    Block current = copyBlock(*currentField);
    Block other = copyBlock(*otherField);
    for (int frame : {0, 1, 5, 12, 24, 31, 47, 480}) {
        SCOPED_TRACE(frame);
        injectSphericalSource(SOURCE_WAVELENGTH, frame);
        injectLiterally(current, other, frame);
        const Block gotCurrent = copyBlock(*currentField);
        const Block gotOther = copyBlock(*otherField);
        for (std::size_t cell = 0; cell < current.size(); ++cell) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(gotCurrent[cell]),
                      std::bit_cast<std::uint32_t>(current[cell]))
                << cell;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(gotOther[cell]),
                      std::bit_cast<std::uint32_t>(other[cell]))
                << cell;
        }
    }
}

// On frame 0 the temporal factor is 1 and the amplitude factor 9, so a written cell gains
// 9 * profile in currentField and loses as much in otherField.
TEST_F(Source, CellsAtTheEdgeOfTheBall)
{
    injectSphericalSource(SOURCE_WAVELENGTH, 0);
    struct Case {
        int i, j, k;
        bool written;
        float profile;
    } cases[] = {
        {24, 0, 0, false, 0.0f},
        {0, 24, 0, false, 0.0f},
        {0, 0, 24, false, 0.0f},
        {-24, 0, 0, true, -2.7827534e-08f},
        {0, -24, 0, true, -2.7827534e-08f},
        {0, 0, -24, true, -2.7827534e-08f},
        {23, 7, 0, false, 0.0f},
        {23, 0, 0, true, 0.043354172f},
        {0, 0, 0, true, 0.99999982f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.i << ", " << c.j << ", " << c.k);
        const double impulse = c.written ? 9.0 * c.profile : 0.0;
        EXPECT_EQ(at(currentField, c.i, c.j, c.k),
                  static_cast<float>(INITIAL_CELL_VALUE + impulse));
        EXPECT_EQ(at(otherField, c.i, c.j, c.k), static_cast<float>(INITIAL_CELL_VALUE - impulse));
    }
}

// The centre cell after one application on a medium at rest. The source follows the roles,
// whichever array currentField names.
TEST_F(Source, CentreByFrame)
{
    struct Case {
        int frame;
        bool swapped;
        float current;
        float other;
    } cases[] = {
        {0, false, 9.0000086f, -8.9999886f},
        {0, true, 9.0000086f, -8.9999886f},
        {24, false, -8.9999886f, 9.0000086f},
        {48, true, 9.0000086f, -8.9999886f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        if (c.swapped) {
            swapFieldRoles();
        }
        injectSphericalSource(SOURCE_WAVELENGTH, c.frame);
        EXPECT_EQ(at(currentField, 0, 0, 0), c.current);
        EXPECT_EQ(at(otherField, 0, 0, 0), c.other);
        if (c.swapped) {
            swapFieldRoles();
        }
        restoreBlock();
    }
}

// On frame 12 the phase is pi/2 in single precision: the impulse is tiny, but not zero.
TEST_F(Source, QuarterPeriodImpulseIsTinyButNotZero)
{
    injectSphericalSource(SOURCE_WAVELENGTH, 12);
    const double impulse = at(currentField, 0, 0, 0) - static_cast<double>(INITIAL_CELL_VALUE);
    EXPECT_NEAR(impulse, -3.934e-7, 1e-10);
    EXPECT_NEAR(at(otherField, 0, 0, 0) - static_cast<double>(INITIAL_CELL_VALUE), 3.934e-7, 1e-10);
}

// Without the source the uniform interior drifts on its own (the weights sum to 1.99999958),
// so each step of a driven run is compared with the same step of an undriven one. The source
// writes offsets -24 ... 23 on each axis and a step reaches one cell further: after step n the
// newest level differs on the offsets -(24 + n) ... 23 + n of each centre axis, and the level
// before it on -(23 + n) ... 22 + n.
TEST_F(Source, DisturbanceTravelsOneCellPerStep)
{
    constexpr int STEPS = 16;
    using Axis = std::array<float, MEDIUM_SIZE>;
    struct Levels {
        std::array<Axis, 3> current;
        std::array<Axis, 3> other;
    };
    auto axisCell = [](const Field* field, int axis, int t) {
        switch (axis) {
        case 0:
            return (*field)[t][MEDIUM_CENTER][MEDIUM_CENTER];
        case 1:
            return (*field)[MEDIUM_CENTER][t][MEDIUM_CENTER];
        default:
            return (*field)[MEDIUM_CENTER][MEDIUM_CENTER][t];
        }
    };
    auto snapshot = [&]() {
        Levels levels{};
        for (int axis = 0; axis < 3; ++axis) {
            for (int t = 0; t < MEDIUM_SIZE; ++t) {
                levels.current[axis][t] = axisCell(currentField, axis, t);
                levels.other[axis][t] = axisCell(otherField, axis, t);
            }
        }
        return levels;
    };
    // The offsets from the centre of the first and last cells that differ, or {1, 0} for none.
    auto differing = [](const Axis& driven, const Axis& undriven) {
        std::array<int, 2> range{1, 0};
        bool any = false;
        for (int t = 0; t < MEDIUM_SIZE; ++t) {
            if (std::bit_cast<std::uint32_t>(driven[t]) !=
                std::bit_cast<std::uint32_t>(undriven[t])) {
                range = {any ? range[0] : t - MEDIUM_CENTER, t - MEDIUM_CENTER};
                any = true;
            }
        }
        return range;
    };

    initMedium();
    std::vector<Levels> undriven;
    for (int n = 1; n <= STEPS; ++n) {
        stepMedium();
        undriven.push_back(snapshot());
    }

    initMedium();
    for (int n = 1; n <= STEPS; ++n) {
        injectSphericalSource(SOURCE_WAVELENGTH, n - 1);
        stepMedium();
        const Levels driven = snapshot();
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(::testing::Message() << "step " << n << ", axis " << axis);
            EXPECT_EQ(differing(driven.other[axis], undriven[n - 1].other[axis]),
                      (std::array<int, 2>{-(24 + n), 23 + n}));
            EXPECT_EQ(differing(driven.current[axis], undriven[n - 1].current[axis]),
                      (std::array<int, 2>{-(23 + n), 22 + n}));
        }
    }
    initMedium();
}

}  // namespace
