// The kernel named by the environment, and the line that says why it cannot be used.
#include "app/kernel_choice.h"

#include "app/one_line.h"
#include "medium/kernel_catalogue.h"
#include "medium/medium.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

std::optional<StencilKernel> chooseStencilKernel(const char* requested,
                                                 const std::vector<StencilKernel>& runnable,
                                                 std::string& error)
{
    const bool named = requested != nullptr && *requested != '\0';
    if (!named && !runnable.empty()) {
        return *std::max_element(runnable.begin(), runnable.end());
    }
    std::string names;
    for (StencilKernel kernel : runnable) {
        names += (names.empty() ? "" : ", ") + std::string(stencilKernelName(kernel));
    }
    std::optional<StencilKernel> known;
    for (StencilKernel kernel : ALL_STENCIL_KERNELS) {
        if (named && std::strcmp(requested, stencilKernelName(kernel)) == 0) {
            known = kernel;
        }
    }
    if (known && std::find(runnable.begin(), runnable.end(), *known) != runnable.end()) {
        return known;
    }
    const std::string setting =
        std::string(KERNEL_VARIABLE) + "=" + (named ? oneLine(requested) : "");
    if (runnable.empty()) {
        error = setting + ": this processor runs no kernel of this build";
    } else if (known) {
        error = setting + ": this processor cannot run that kernel; it runs " + names;
    } else {
        error = setting + ": unknown kernel; this processor runs " + names;
    }
    return std::nullopt;
}

std::optional<StencilKernel> chooseStencilKernel(const char* requested, std::string& error)
{
    return chooseStencilKernel(requested, supportedStencilKernels(), error);
}

std::string useRequestedStencilKernel()
{
    std::string error;
    if (const std::optional<StencilKernel> kernel =
            chooseStencilKernel(std::getenv(KERNEL_VARIABLE), error)) {
        useStencilKernel(*kernel);
    }
    return error;
}
