// The environment's kernel, put in use in the process-wide medium.
#include "app/requested_kernel.h"

#include "app/kernel_choice.h"
#include "medium/medium.h"

#include <cstdlib>
#include <optional>

std::string useRequestedStencilKernel()
{
    std::string error;
    if (const std::optional<StencilKernel> kernel =
            chooseStencilKernel(std::getenv(KERNEL_VARIABLE), error)) {
        useStencilKernel(*kernel);
    }
    return error;
}
