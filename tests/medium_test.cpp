// The real 624^3 medium: start values, the fixed outer layer, the roles and their exchange,
// the storage, the threaded step against the literal update, and the choice of its kernel.
#include "medium.h"
#include "source.h"
#include "stencil_cell.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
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

// Whole planes of otherField as the literal update makes them from the present cells: every row
// band of every thread and both ends of every row. First the planes of otherField are set to
// nearly cancel the update, so that what the update leaves is the last bits of its sums, which
// any other order of the sums changes.
class LiteralPlanes {
public:
    explicit LiteralPlanes(std::vector<int> planes) : planes_(std::move(planes))
    {
        const float* c = &(*currentField)[0][0][0];
        float* o = &(*otherField)[0][0][0];
        for (int z : planes_) {
            for (int y = 1; y < MEDIUM_SIZE - 1; ++y) {
                for (int x = 1; x < MEDIUM_SIZE - 1; ++x) {
                    const std::ptrdiff_t i =
                        (static_cast<std::ptrdiff_t>(z) * MEDIUM_SIZE + y) * MEDIUM_SIZE + x;
                    o[i] += updatedCell(c, o, i, MEDIUM_SIZE, PLANE_CELLS);
                    values_.push_back(updatedCell(c, o, i, MEDIUM_SIZE, PLANE_CELLS));
                }
            }
        }
    }

    // Compares with the given field after the step; reports the first cell that differs.
    bool matches(const Field& field) const
    {
        std::size_t k = 0;
        for (int z : planes_) {
            for (int y = 1; y < MEDIUM_SIZE - 1; ++y) {
                for (int x = 1; x < MEDIUM_SIZE - 1; ++x, ++k) {
                    if (bits(field[z][y][x]) != bits(values_[k])) {
                        ADD_FAILURE() << "cell [" << z << "][" << y << "][" << x
                                      << "]: " << field[z][y][x] << " instead of " << values_[k];
                        return false;
                    }
                }
            }
        }
        return true;
    }

private:
    std::vector<int> planes_;
    std::vector<float> values_;
};

// Over a block around the centre, a different pattern in each field: cells of 2^60 of both
// signs, which cancel or swallow the others depending on the order of the sums, exact zeros,
// subnormals, and values from 2^-20 to 2^20.
void fillCentralBlock()
{
    const float big = std::ldexp(1.0f, 60);
    for (int z = 280; z <= 344; ++z) {
        for (int y = 280; y <= 344; ++y) {
            for (int x = 280; x <= 344; ++x) {
                const int k = (z * 31 + y * 17 + x * 7) % 41;
                const float sign = (x + y + z) % 3 == 0 ? -1.0f : 1.0f;
                const float cells[] = {big, -big, 0.0f, 1e-40f,
                                       std::ldexp(1.0f + k / 64.0f, k - 20)};
                (*currentField)[z][y][x] = sign * cells[k % 5];
                (*otherField)[z][y][x] = -sign * cells[(k / 5) % 5];
            }
        }
    }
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
        omp_set_num_threads(c.threads);
        useStencilKernel(c.kernel);
        EXPECT_EQ(stencilKernelInUse(), c.kernel);
        injectSphericalSource(SOURCE_WAVELENGTH, frame++);
        swapFieldRoles();
        const LiteralPlanes want({1, 2, 290, 311, 312, 313, 336, 621, 622});
        swapFieldRoles();
        int runs = 0;
        std::thread::id ranOn;
        stepMediumWhile([&] {
            ++runs;
            ranOn = std::this_thread::get_id();
        });
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        EXPECT_TRUE(want.matches(*otherField));
    }
    useStencilKernel(fastest);
    omp_set_num_threads(saved);
    initMedium();
}

// The kernel named by WAVE_MEDIUM_KERNEL, for processors with every kernel, with AVX2 and no
// AVX-512, and with the portable kernel alone (as on ARM): unset or empty, the widest; a name
// the processor runs, that one; an unknown name or a kernel it cannot run, one line naming the
// kernels it can.
TEST(KernelChoice, RequestsAgainstWhatTheProcessorRuns)
{
    using K = StencilKernel;
    const std::vector<K> all = {K::portable, K::avx2, K::avx512};
    const std::vector<K> noAvx512 = {K::portable, K::avx2};
    const std::vector<K> portableOnly = {K::portable};
    struct Case {
        const char* requested;
        const std::vector<K>& runnable;
        std::optional<K> want;
        const char* error;
    } cases[] = {
        {nullptr, all, K::avx512, ""},
        {"", all, K::avx512, ""},
        {nullptr, noAvx512, K::avx2, ""},
        {"", portableOnly, K::portable, ""},
        {"portable", all, K::portable, ""},
        {"avx2", all, K::avx2, ""},
        {"avx512", all, K::avx512, ""},
        {"avx2", noAvx512, K::avx2, ""},
        {"portable", portableOnly, K::portable, ""},
        {"avx9", all, std::nullopt,
         "WAVE_MEDIUM_KERNEL=avx9: unknown kernel; this processor runs portable, avx2, avx512"},
        {"AVX2", noAvx512, std::nullopt,
         "WAVE_MEDIUM_KERNEL=AVX2: unknown kernel; this processor runs portable, avx2"},
        {"avx2 ", all, std::nullopt,
         "WAVE_MEDIUM_KERNEL=avx2 : unknown kernel; this processor runs portable, avx2, avx512"},
        {"avx512", noAvx512, std::nullopt,
         "WAVE_MEDIUM_KERNEL=avx512: this processor cannot run that kernel; it runs portable, "
         "avx2"},
        {"avx2", portableOnly, std::nullopt,
         "WAVE_MEDIUM_KERNEL=avx2: this processor cannot run that kernel; it runs portable"},
        // What cannot be shown on one line is shown escaped.
        {"avx\n2\x1b\xc3\xa9", all, std::nullopt,
         "WAVE_MEDIUM_KERNEL=avx\\x0A2\\x1B\\xC3\\xA9: unknown kernel; this processor runs "
         "portable, avx2, avx512"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested == nullptr ? std::string("unset") : std::string(c.requested));
        std::string error;
        EXPECT_EQ(chooseStencilKernel(c.requested, c.runnable, error), c.want);
        EXPECT_EQ(error, c.error);
    }
}

// On this processor: unset gives the kernel the medium uses by default, and every kernel it
// runs can be asked for by name.
TEST(KernelChoice, ThisProcessorsKernels)
{
    std::string error;
    EXPECT_EQ(chooseStencilKernel(nullptr, error), fastestStencilKernel());
    for (StencilKernel kernel : supportedStencilKernels()) {
        EXPECT_EQ(chooseStencilKernel(stencilKernelName(kernel), error), kernel);
    }
    EXPECT_EQ(error, "");
}

}  // namespace
