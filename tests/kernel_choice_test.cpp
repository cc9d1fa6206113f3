// The kernel that WAVE_MEDIUM_KERNEL asks for, against what the processor runs, and the line
// that says why a request cannot be met.
#include "app/kernel_choice.h"
#include "medium/kernel_catalogue.h"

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

}  // namespace
