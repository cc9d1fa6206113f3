// The update rule on small cubes: the drift of a uniform interior, the fixed outer layer,
// time reversal, and the kernel against the literal update.
#include "stencil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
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

// Values of widely different magnitudes and signs, with exact zeros and subnormals among them.
Cube randomCube(int n, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_int_distribution<int> exponent(-40, 40);
    Cube cube(static_cast<std::size_t>(n) * n * n);
    for (float& cell : cube) {
        switch (kind(random)) {
        case 0:
            cell = 0.0f;
            break;
        case 1:
            cell = unit(random) * 1e-39f;  // subnormal
            break;
        case 2:
            cell = std::ldexp(unit(random), exponent(random));
            break;
        default:
            cell = unit(random) * 500.0f;
            break;
        }
    }
    return cube;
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
    const Cube current = randomCube(n, 1);
    Cube other = randomCube(n, 2);
    const Cube before = other;
    for (int step = 0; step < 3; ++step) {
        stepCube(current.data(), other.data(), n, 1, n - 1);
    }
    for (int z = 0; z < n; ++z) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                if (onOuterLayer(n, z, y, x)) {
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(other[index(n, z, y, x)]),
                              std::bit_cast<std::uint32_t>(before[index(n, z, y, x)]));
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

bool sameBits(const Cube& a, const Cube& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) {
            ADD_FAILURE() << "first difference at cell " << i << ": " << a[i] << " vs " << b[i];
            return false;
        }
    }
    return true;
}

// Random data alone hides order faults, since another double rounding rarely changes the float.
// So the kernel also runs on an older level that nearly cancels the weighted sum (the sum itself,
// rounded to float): the result is then the sum's last bits, and any other order shows at once.
TEST(Stencil, KernelMatchesLiteralUpdateBitForBit)
{
    for (int n : {3, 4, 5, 8, 13, 17, 31, 40}) {
        SCOPED_TRACE(n);
        const Cube current = randomCube(n, 10 + n);
        const Cube other = randomCube(n, 20 + n);

        Cube reference = other;
        stepCubeReference(current.data(), reference.data(), n);
        Cube fast = other;
        stepCube(current.data(), fast.data(), n, 1, n - 1);
        EXPECT_TRUE(sameBits(fast, reference));

        Cube cancelling(other.size());
        for (std::size_t i = 0; i < other.size(); ++i) {
            cancelling[i] = reference[i] + other[i];
        }
        Cube referenceResidue = cancelling;
        stepCubeReference(current.data(), referenceResidue.data(), n);
        Cube fastResidue = cancelling;
        stepCube(current.data(), fastResidue.data(), n, 1, n - 1);
        EXPECT_TRUE(sameBits(fastResidue, referenceResidue));
    }
}

TEST(Stencil, PlaneRangesComposeToTheWholeStep)
{
    const int n = 11;
    const Cube current = randomCube(n, 5);
    Cube whole = randomCube(n, 6);
    Cube split = whole;
    stepCube(current.data(), whole.data(), n, 1, n - 1);
    stepCube(current.data(), split.data(), n, 1, 4);
    stepCube(current.data(), split.data(), n, 4, n - 1);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(split[i]), std::bit_cast<std::uint32_t>(whole[i]));
    }
}

}  // namespace
