// The sweep depth that WAVE_MEDIUM_SWEEP asks for, and the line that says why a request cannot
// be met.
#include "app/sweep_depth_choice.h"
#include "medium/kernel_catalogue.h"
#include "medium/sweep_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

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
        {nullptr, VECTOR_KERNEL_SWEEP_DEPTH},
        {"", VECTOR_KERNEL_SWEEP_DEPTH},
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
        EXPECT_EQ(chooseSweepDepth(c.requested, StencilKernel::avx2, error), c.want);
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

// Unset, sweeps of 4 with the vector kernels and single steps with the portable one; a depth
// asked for holds with every kernel.
TEST(SweepDepthChoice, TheDefaultFollowsTheKernel)
{
    struct Case {
        StencilKernel kernel;
        const char* requested;
        int want;
    } cases[] = {
        {StencilKernel::portable, nullptr, 1},
        {StencilKernel::avx2, nullptr, VECTOR_KERNEL_SWEEP_DEPTH},
        {StencilKernel::avx512, "", VECTOR_KERNEL_SWEEP_DEPTH},
        {StencilKernel::portable, "4", 4},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(chooseSweepDepth(c.requested, c.kernel, error), c.want)
            << stencilKernelName(c.kernel);
    }
}

}  // namespace
