// The sweep depth named by the environment, and the line that says why it cannot be used.
#include "app/sweep_depth_choice.h"

#include "app/decimal.h"
#include "app/one_line.h"
#include "medium/sweep_plan.h"

int defaultSweepDepth(StencilKernel kernel)
{
    return kernel == StencilKernel::portable ? 1 : VECTOR_KERNEL_SWEEP_DEPTH;
}

std::optional<int> chooseSweepDepth(const char* requested, StencilKernel kernel, std::string& error,
                                    const char* setting)
{
    if (requested == nullptr || *requested == '\0') {
        return defaultSweepDepth(kernel);
    }
    if (int depth = 0; parseDecimal(requested, MAX_SWEEP_DEPTH, depth) && depth >= 1) {
        return depth;
    }
    error = std::string(setting) + "=" + oneLine(requested) +
            ": not a sweep depth; give 1 (single steps) to " + std::to_string(MAX_SWEEP_DEPTH) +
            " time steps per sweep";
    return std::nullopt;
}
