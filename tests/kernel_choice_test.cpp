// The kernel that WAVE_MEDIUM_KERNEL asks for, against what the processor runs, and the line
// that says why a request cannot be met.
#include "app/kernel_choice.h"
#include "medium/kernel_catalogue.h"
#include "medium/sweep_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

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
         "WAVE_MEDIUM_KERNEL=avx\\n2\\x1b\\xc3\\xa9: unknown kernel; this processor runs "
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

// The recorder's sweep depth: unset or empty, the default; 1 to the deepest as given; anything
// else (0, negative, not a number, past the deepest, huge) one line naming what is accepted.
TEST(SweepDepthChoice, RequestsAndTheLineForABadOne)
{
    const std::string accepted = ": not a sweep depth; give 1 (single steps) to " +
                                 std::to_string(MAX_SWEEP_DEPTH) + " time steps per sweep";
    struct Case {
        const char* requested;
        std::optional<int> want;
    } cases[] = {
        {nullptr, DEFAULT_SWEEP_DEPTH},
        {"", DEFAULT_SWEEP_DEPTH},
        {"1", 1},
        {"3", 3},
        {"08", 8},
        {"0", std::nullopt},
        {"-2", std::nullopt},
        {"+2", std::nullopt},
        {" 2", std::nullopt},
        {"2x", std::nullopt},
        {"four", std::nullopt},
        {"9", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"\x01", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested == nullptr ? "unset" : c.requested);
        std::string error;
        EXPECT_EQ(chooseSweepDepth(c.requested, error), c.want);
        if (c.want) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(error, std::string("WAVE_MEDIUM_SWEEP=") +
                                 (std::string(c.requested) == "\x01" ? "\\x01" : c.requested) +
                                 accepted);
        }
    }
    EXPECT_EQ(MAX_SWEEP_DEPTH, 8) << "the cases above name 8 and 9";
}

}  // namespace
