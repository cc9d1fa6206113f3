// The update rule on small cubes: the drift of a uniform interior, the fixed outer layer,
// time reversal, every weight and offset by a known answer, every kernel against the literal
// update at several thread counts.
#include "medium/stencil.h"
#include "medium/kernel_catalogue.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Cube = std::vector<float>;

std::size_t index(int n, int z, int y, int x)
{
    return (static_cast<std::size_t>(z) * n + y) * n + x;
}

bool onOuterLayer(int n, int z, int y, int x)
{
    return z == 0 || y == 0 || x == 0 || z == n - 1 || y == n - 1 || x == n - 1;
}

TEST(Stencil, UniformInteriorDriftsToTheKnownValue)
{
    const int n = 5;
    Cube current(n * n * n, 1e-5f);
    Cube other(n * n * n, 1e-5f);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(1e-5f), 0x3727C5ACu);
    stepCubeReference(current.data(), other.data(), n);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(other[index(n, 2, 2, 2)]), 0x3727C5A7u);
}

TEST(Stencil, OuterLayerIsNeverWritten)
{
    const int n = 7;
    const Cube current = hostileCube(n, 1);
    Cube other = hostileCube(n, 2);
    const Cube before = other;
    for (int step = 0; step < 3; ++step) {
        stepCube(current.data(), other.data(), n, 1, n - 1);
    }
    for (int z = 0; z < n; ++z) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                if (onOuterLayer(n, z, y, x)) {
                    EXPECT_TRUE(sameBits(other[index(n, z, y, x)], before[index(n, z, y, x)]))
                        << z << ", " << y << ", " << x;
                }
            }
        }
    }
}

// a, b consecutive levels: c = S(b) - a, then S(b) - c gives a back up to the rounding of c.
TEST(Stencil, SteppingBackReturnsToTheEarlierLevel)
{
    const int n = 9;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Cube b(n * n * n);
    Cube a(n * n * n);
    for (std::size_t i = 0; i < a.size(); ++i) {
        b[i] = unit(random);
        a[i] = unit(random);
    }
    Cube level = a;
    stepCubeReference(b.data(), level.data(), n);
    stepCubeReference(b.data(), level.data(), n);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(level[i], a[i], 2e-6f) << i;
    }
}

// Random data alone hides order faults, since another double rounding rarely changes the float.
// So the kernel also runs with the level it overwrites (other) set to nearly cancel the weighted
// sum (the sum itself, rounded to float): the result is then the sum's last bits, and any other
// order shows at once.
TEST(Stencil, KernelMatchesLiteralUpdateBitForBit)
{
    for (int n : {3, 4, 5, 8, 13, 17, 31, 40}) {
        SCOPED_TRACE(n);
        const Cube current = hostileCube(n, 10 + n);
        const Cube other = hostileCube(n, 20 + n);

        Cube reference = other;
        stepCubeReference(current.data(), reference.data(), n);
        Cube fast = other;
        stepCube(current.data(), fast.data(), n, 1, n - 1);
        EXPECT_EQ(firstBitDifference(fast, reference), "");

        const Cube cancelling = nearlyCancellingLevel(current, other, n);
        Cube referenceResidue = cancelling;
        stepCubeReference(current.data(), referenceResidue.data(), n);
        Cube fastResidue = cancelling;
        stepCube(current.data(), fastResidue.data(), n, 1, n - 1);
        EXPECT_EQ(firstBitDifference(fastResidue, referenceResidue), "");
    }
}

TEST(Stencil, PlaneRangesComposeToTheWholeStep)
{
    const int n = 11;
    const Cube current = hostileCube(n, 5);
    Cube whole = hostileCube(n, 6);
    Cube split = whole;
    stepCube(current.data(), whole.data(), n, 1, n - 1);
    stepCube(current.data(), split.data(), n, 1, 4);
    stepCube(current.data(), split.data(), n, 4, n - 1);
    EXPECT_EQ(firstBitDifference(split, whole), "");
}

TEST(StencilKernels, ThePortableKernelIsAlwaysThereAndTheFastestIsSupported)
{
    EXPECT_TRUE(stencilKernelSupported(StencilKernel::portable));
    EXPECT_TRUE(stencilKernelSupported(fastestStencilKernel()));
}

// Widths around the vector lengths 2, 4 and 8: rows shorter than a vector, exactly one, and every
// remainder of 1 to 7 columns, which the last block of a row covers by overlapping the block
// before it. Odd and even row counts, so that bands end in a single row, and bands that leave
// every remainder of the kernels' groups of 2, 3 and 4 rows; 90 gives several bands per thread.
// Thread counts of 1, 2, 3 and all leave uneven bands, and more threads than row pairs on the
// small cubes.
TEST(StencilKernels, EveryKernelMatchesTheLiteralUpdateAtEveryThreadCount)
{
    const int all = omp_get_max_threads();
    struct Data {
        const char* name;
        Cube current;
        Cube other;
    };
    for (int n : {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                  15, 16, 17, 18, 19, 20, 21, 26, 27, 33, 40, 90}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        Data data[] = {
            {"hostile cells", hostileCube(n, 100 + n), hostileCube(n, 200 + n)},
            {"more hostile cells", hostileCube(n, 300 + n), hostileCube(n, 400 + n)},
            {"other level cancelling the sum", hostileCube(n, 500 + n), {}},
        };
        data[2].other = nearlyCancellingLevel(data[2].current, data[2].current, n);
        for (const Data& d : data) {
            SCOPED_TRACE(d.name);
            Cube reference = d.other;
            stepCubeReference(d.current.data(), reference.data(), n);
            for (StencilKernel kernel : supportedStencilKernels()) {
                for (int threads : {1, 2, 3, all}) {
                    SCOPED_TRACE(std::string(stencilKernelName(kernel)) + ", " +
                                 std::to_string(threads) + " threads");
                    const ThreadCount count(threads);
                    Cube fast = d.other;
                    stepCubeWith(kernel, d.current.data(), fast.data(), n, 1, n - 1);
                    ASSERT_EQ(firstBitDifference(fast, reference), "");
                }
            }
        }
    }
}

// Every neighbour's offset and weight by a known answer: one cell of value 8 among zeros, stepped
// once with other = 0, gives each of its 26 neighbours exactly the weight of its group times 8
// (face 0.23076923, edge 0.1153846, corner 0.076923, the product rounded to float), itself
// -1.384615 times 8, and every other cell 0. An offset or a group mistaken the same way in the
// literal update and in a kernel's tables shows here, where comparing the two cannot see it.
// The cell takes every column of a row long enough for two AVX-512 vectors and a remainder,
// so that it passes through every lane, and rows of both parities, so through both rows of a
// pair.
TEST(StencilKernels, EveryNeighbourGetsItsGroupsWeight)
{
    constexpr int n = 20;
    constexpr float value = 8.0f;
    const double groupWeight[] = {-1.384615, 0.23076923, 0.1153846, 0.076923};
    struct Stepper {
        std::string name;
        std::function<void(const float*, float*)> step;
    };
    std::vector<Stepper> steppers = {
        {"literal update", [](const float* c, float* o) { stepCubeReference(c, o, n); }}};
    for (StencilKernel kernel : supportedStencilKernels()) {
        for (int threads : {1, 3}) {
            steppers.push_back({std::string(stencilKernelName(kernel)) + ", " +
                                    std::to_string(threads) + " threads",
                                [kernel, threads](const float* c, float* o) {
                                    const ThreadCount count(threads);
                                    stepCubeWith(kernel, c, o, n, 1, n - 1);
                                }});
        }
    }
    const int middle = n / 2;
    for (const Stepper& stepper : steppers) {
        SCOPED_TRACE(stepper.name);
        for (int y : {middle, middle + 1}) {
            for (int x = 2; x <= n - 3; ++x) {
                SCOPED_TRACE("cell at z " + std::to_string(middle) + ", y " + std::to_string(y) +
                             ", x " + std::to_string(x));
                Cube current(n * n * n, 0.0f);
                current[index(n, middle, y, x)] = value;
                Cube other(n * n * n, 0.0f);
                stepper.step(current.data(), other.data());
                int wrong = 0;
                for (int k = 0; k < n; ++k) {
                    for (int j = 0; j < n; ++j) {
                        for (int i = 0; i < n; ++i) {
                            const int dz = k - middle;
                            const int dy = j - y;
                            const int dx = i - x;
                            float want = 0.0f;
                            if (std::abs(dz) <= 1 && std::abs(dy) <= 1 && std::abs(dx) <= 1) {
                                const int group = (dz != 0) + (dy != 0) + (dx != 0);
                                want = static_cast<float>(groupWeight[group] * value);
                            }
                            const float got = other[index(n, k, j, i)];
                            if (!sameBits(got, want)) {
                                if (++wrong <= 3) {
                                    ADD_FAILURE() << "offset (" << dz << ", " << dy << ", " << dx
                                                  << "): " << got << " instead of " << want;
                                }
                            }
                        }
                    }
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// The order of each group's sum by a known answer, from this table of offsets written out apart
// from the update's own. On a 3^3 cube, whose one interior cell sees all 26 neighbours, one
// group at a time holds 2^60 and -2^60 at two of its entries and distinct powers of two below
// 1 at the others, the other groups 0: the bigger of the two swallows what was summed before
// it and the two then cancel exactly, so the result is the sum of the entries that come after
// both. Over every pair of entries that tells the whole order apart (but for the first two
// entries, which commute).
TEST(Stencil, EachGroupIsSummedInTheStatedOrder)
{
    struct Offset {
        int dz, dy, dx;
    };
    const std::vector<Offset> faces = {{-1, 0, 0}, {0, -1, 0}, {0, 1, 0},
                                       {0, 0, -1}, {0, 0, 1},  {1, 0, 0}};
    const std::vector<Offset> edges = {{-1, -1, 0}, {0, -1, -1}, {1, -1, 0}, {-1, 0, -1},
                                       {0, -1, 1},  {1, 0, -1},  {-1, 0, 1}, {0, 1, -1},
                                       {1, 0, 1},   {-1, 1, 0},  {0, 1, 1},  {1, 1, 0}};
    const std::vector<Offset> corners = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
                                         {1, -1, -1},  {1, -1, 1},  {1, 1, -1},  {1, 1, 1}};
    struct Group {
        const char* name;
        const std::vector<Offset>& offsets;
        double weight;
    } groups[] = {
        {"face", faces, 0.23076923}, {"edge", edges, 0.1153846}, {"corner", corners, 0.076923}};
    constexpr int n = 3;
    const float big = std::ldexp(1.0f, 60);
    for (const Group& group : groups) {
        SCOPED_TRACE(group.name);
        const int entries = static_cast<int>(group.offsets.size());
        for (int plus = 0; plus < entries; ++plus) {
            for (int minus = 0; minus < entries; ++minus) {
                if (plus == minus) {
                    continue;
                }
                Cube current(n * n * n, 0.0f);
                double sum = 0.0;
                for (int k = 0; k < entries; ++k) {
                    const float cell = k == plus    ? big
                                       : k == minus ? -big
                                                    : std::ldexp(1.0f, -1 - k);
                    const Offset& d = group.offsets[k];
                    current[index(n, 1 + d.dz, 1 + d.dy, 1 + d.dx)] = cell;
                    sum = k == 0 ? cell : sum + cell;
                }
                const float want = static_cast<float>(sum * group.weight);
                Cube other(n * n * n, 0.0f);
                stepCubeReference(current.data(), other.data(), n);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(other[index(n, 1, 1, 1)]),
                          std::bit_cast<std::uint32_t>(want))
                    << "2^60 at entry " << plus + 1 << ", -2^60 at entry " << minus + 1 << ": "
                    << other[index(n, 1, 1, 1)] << " instead of " << want;
            }
        }
    }
}

}  // namespace
