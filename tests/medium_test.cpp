// The real 624^3 medium: start values, the fixed outer layer, the roles and their exchange,
// the storage, the threaded step against the literal update with each kernel.
#include "medium/medium.h"
#include "medium/kernel_catalogue.h"
#include "medium/source.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

std::uint32_t bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

class Medium : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initMedium(); }
};

TEST_F(Medium, StartValuesAndRoles)
{
    EXPECT_EQ(currentField, &secondField);
    EXPECT_EQ(otherField, &firstField);
    for (Field* field : {&firstField, &secondField}) {
        EXPECT_EQ(bits((*field)[623][623][623]), 0x3727C5ACu);
        EXPECT_EQ(bits((*field)[1][1][1]), 0x3727C5ACu);
        EXPECT_EQ(bits((*field)[312][312][312]), 0x3727C5ACu);
        EXPECT_EQ((*field)[0][300][300], 0.0f);
        EXPECT_EQ((*field)[300][0][300], 0.0f);
        EXPECT_EQ((*field)[300][300][0], 0.0f);
    }
}

TEST_F(Medium, TwoSwapsChangeNothing)
{
    Field* current = currentField;
    Field* other = otherField;
    const float cell = (*current)[5][6][7];
    swapFieldRoles();
    EXPECT_EQ(currentField, other);
    EXPECT_EQ(otherField, current);
    swapFieldRoles();
    EXPECT_EQ(currentField, current);
    EXPECT_EQ(otherField, other);
    EXPECT_EQ(bits((*current)[5][6][7]), bits(cell));
}

// One step of the resting medium, then two more: the interior drifts, the outer layer stays.
TEST_F(Medium, StepsDriftTheInteriorAndKeepTheOuterLayer)
{
    initMedium();
    stepMedium();
    EXPECT_EQ(currentField, &firstField);
    EXPECT_EQ(bits((*otherField)[300][300][300]), 0x3727C5A7u);
    EXPECT_EQ(bits((*otherField)[2][2][2]), 0x3727C5A7u);
    EXPECT_EQ(bits((*currentField)[300][300][300]), 0x3727C5ACu);
    stepMedium();
    stepMedium();
    for (Field* field : {&firstField, &secondField}) {
        SCOPED_TRACE(field == &firstField ? "first" : "second");
        int wrong = 0;
        for (int a = 0; a < MEDIUM_SIZE; ++a) {
            for (int b = 0; b < MEDIUM_SIZE; ++b) {
                // The three faces with an index 0, and the three with an index 623.
                const float zeros[] = {(*field)[0][a][b], (*field)[a][0][b], (*field)[a][b][0]};
                for (float cell : zeros) {
                    wrong += cell != 0.0f;
                }
                if (a > 0 && b > 0) {
                    const float starts[] = {(*field)[623][a][b], (*field)[a][623][b],
                                            (*field)[a][b][623]};
                    for (float cell : starts) {
                        wrong += bits(cell) != 0x3727C5ACu;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// With current = a and other = b: step, swap, step gives current = b and other = a again.
TEST_F(Medium, StepSwapStepReturnsToTheEarlierLevels)
{
    initMedium();
    const float a = 0.25f;
    const float b = -0.5f;
    for (int z = 300; z <= 324; ++z) {
        for (int y = 300; y <= 324; ++y) {
            for (int x = 300; x <= 324; ++x) {
                (*currentField)[z][y][x] = a * static_cast<float>((x + y + z) % 5);
                (*otherField)[z][y][x] = b * static_cast<float>((x * y + z) % 3);
            }
        }
    }
    Field* levelA = currentField;
    const float wantA = (*currentField)[312][313][314];
    const float wantB = (*otherField)[312][313][314];
    stepMedium();
    swapFieldRoles();
    stepMedium();
    EXPECT_NE(currentField, levelA);
    EXPECT_NEAR((*currentField)[312][313][314], wantB, 1e-6f);
    EXPECT_NEAR((*otherField)[312][313][314], wantA, 1e-6f);
    initMedium();
}

TEST_F(Medium, BothArraysStartOnAHugePageBoundary)
{
    for (Field* field : {&firstField, &secondField}) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(field) % HUGE_PAGE_BYTES, 0u);
    }
}

// Over a block around the centre, cells of 2^60 of both signs among zeros and small ones.
void fillCentralBlock()
{
    fillHostileBlock(280, 344, 344);
}

// As the frame loop does it: the source, then the step while the calling thread runs other work,
// here with 1, 2 and all threads, and with each kernel this processor runs as the one in use.
// The work runs once, on the calling thread, and the step is the literal update's all the same.
TEST_F(Medium, ThreadedStepMatchesTheLiteralUpdateAfterSourceFrames)
{
    initMedium();
    fillCentralBlock();
    const int saved = omp_get_max_threads();
    const StencilKernel fastest = fastestStencilKernel();
    struct Case {
        StencilKernel kernel;
        int threads;
    };
    std::vector<Case> cases = {{fastest, 1}, {fastest, 2}, {fastest, saved}};
    for (StencilKernel kernel : supportedStencilKernels()) {
        if (kernel != fastest) {
            cases.push_back({kernel, saved});
        }
    }
    int frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(stencilKernelName(c.kernel)) + ", " + std::to_string(c.threads) +
                     " threads");
        const ThreadCount count(c.threads);
        useStencilKernel(c.kernel);
        EXPECT_EQ(stencilKernelInUse(), c.kernel);
        injectSphericalSource(SOURCE_WAVELENGTH, frame++);
        const LiteralPlanes want({1, 2, 290, 311, 312, 313, 336, 621, 622},
                                 LiteralPlanes::Roles::asTheNextStepSees);
        int runs = 0;
        std::thread::id ranOn;
        stepMediumWhile([&] {
            ++runs;
            ranOn = std::this_thread::get_id();
        });
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        EXPECT_EQ(want.firstDifference(*otherField), "");
    }
    useStencilKernel(fastest);
    initMedium();
}

}  // namespace
