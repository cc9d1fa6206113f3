// The update rule on small cubes: the drift of a uniform interior, the fixed outer layer,
// time reversal, and every kernel against the literal update at several thread counts.
#include "stencil.h"
#include "stencil_kernels.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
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

// Cells of magnitude 2^60 of both signs among small ones: partial sums cancel exactly or swallow
// the small cells depending on which cells were added first, so any other summation order, or
// any other grouping of the weighted sums, changes the result at once.
Cube cancellingCube(int n, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, 4);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float big = std::ldexp(1.0f, 60);
    Cube cube(static_cast<std::size_t>(n) * n * n);
    for (float& cell : cube) {
        switch (kind(random)) {
        case 0:
            cell = big;
            break;
        case 1:
            cell = -big;
            break;
        case 2:
            cell = 0.0f;
            break;
        default:
            cell = unit(random);
            break;
        }
    }
    return cube;
}

// Sets the number of OpenMP threads while it lives.
class ThreadCount {
public:
    explicit ThreadCount(int threads) : saved_(omp_get_max_threads())
    {
        omp_set_num_threads(threads);
    }
    ~ThreadCount() { omp_set_num_threads(saved_); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int saved_;
};

std::vector<StencilKernel> supportedKernels()
{
    std::vector<StencilKernel> kernels;
    for (StencilKernel kernel :
         {StencilKernel::portable, StencilKernel::avx2, StencilKernel::avx512}) {
        if (stencilKernelSupported(kernel)) {
            kernels.push_back(kernel);
        }
    }
    return kernels;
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
            {"varied magnitudes", randomCube(n, 100 + n), randomCube(n, 200 + n)},
            {"exact cancellation", cancellingCube(n, 300 + n), cancellingCube(n, 400 + n)},
            {"older level cancelling the sum", randomCube(n, 500 + n), {}},
        };
        Data& nearlyCancelling = data[2];
        nearlyCancelling.other = nearlyCancelling.current;
        stepCubeReference(nearlyCancelling.current.data(), nearlyCancelling.other.data(), n);
        for (std::size_t i = 0; i < nearlyCancelling.other.size(); ++i) {
            nearlyCancelling.other[i] += nearlyCancelling.current[i];
        }
        for (const Data& d : data) {
            SCOPED_TRACE(d.name);
            Cube reference = d.other;
            stepCubeReference(d.current.data(), reference.data(), n);
            for (StencilKernel kernel : supportedKernels()) {
                for (int threads : {1, 2, 3, all}) {
                    SCOPED_TRACE(std::string(stencilKernelName(kernel)) + ", " +
                                 std::to_string(threads) + " threads");
                    const ThreadCount count(threads);
                    Cube fast = d.other;
                    stepCubeWith(kernel, d.current.data(), fast.data(), n, 1, n - 1);
                    ASSERT_TRUE(sameBits(fast, reference));
                }
            }
        }
    }
}

// The frame loop presents the window alongside the step: the task runs once, on the calling
// thread (the one that owns the window), also when there is nothing to step, and the step is
// the same.
TEST(StencilKernels, AlongsideTaskRunsOnceOnTheCallingThreadAndChangesNoCell)
{
    const int n = 40;
    const Cube current = randomCube(n, 7);
    const Cube start = randomCube(n, 8);
    Cube reference = start;
    stepCubeReference(current.data(), reference.data(), n);
    for (int threads : {1, 2, omp_get_max_threads()}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const ThreadCount count(threads);
        struct Case {
            int zBegin, zEnd;
        } cases[] = {{1, n - 1}, {5, 5}};
        for (const Case& c : cases) {
            int runs = 0;
            std::thread::id ranOn;
            Cube fast = start;
            stepCubeWith(fastestStencilKernel(), current.data(), fast.data(), n, c.zBegin, c.zEnd,
                         [&] {
                             ++runs;
                             ranOn = std::this_thread::get_id();
                         });
            EXPECT_EQ(runs, 1);
            EXPECT_EQ(ranOn, std::this_thread::get_id());
            EXPECT_TRUE(sameBits(fast, c.zBegin < c.zEnd ? reference : start));
        }
    }
}

}  // namespace
