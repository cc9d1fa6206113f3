// The kernel named by the environment, and the line that says why it cannot be used.
#include "app/kernel_choice.h"

#include "app/one_line.h"
#include "medium/kernel_catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Settles which kernel a run uses, from a requested name and the kernels the processor can run. A
// missing or empty name takes the widest, a runnable name is taken as it stands, and the rest ends
// in nullopt with error filled. Success leaves error untouched, which useRequestedStencilKernel
// relies on when it returns that string.
std::optional<StencilKernel> chooseStencilKernel(const char* requested,
                                                 const std::vector<StencilKernel>& runnable,
                                                 std::string& error, const char* setting)
{
    const bool named = requested != nullptr && *requested != '\0';
    if (!named && !runnable.empty()) {
        // The largest enumerator wins, so the enumerators must rise with kernel width.
        return *std::max_element(runnable.begin(), runnable.end());
    }
    std::string names;
    for (StencilKernel kernel : runnable) {
        names += (names.empty() ? "" : ", ") + std::string(stencilKernelName(kernel));
    }
    std::optional<StencilKernel> known;
    // Searching every kernel, not just runnable, separates avx512 on a processor without it from a
    // misspelt name.
    for (StencilKernel kernel : ALL_STENCIL_KERNELS) {
        if (named && std::strcmp(requested, stencilKernelName(kernel)) == 0) {
            known = kernel;
        }
    }
    if (known && std::find(runnable.begin(), runnable.end(), *known) != runnable.end()) {
        return known;
    }
    // An unnamed request gets here only when runnable is empty; its text ends at the equals sign.
    const std::string request = std::string(setting) + "=" + (named ? oneLine(requested) : "");
    if (runnable.empty()) {
        error = request + ": this processor runs no kernel of this build";
    } else if (known) {
        error = request + ": this processor cannot run that kernel; it runs " + names;
    } else {
        error = request + ": unknown kernel; this processor runs " + names;
    }
    return std::nullopt;
}

std::optional<StencilKernel> chooseStencilKernel(const char* requested, std::string& error,
                                                 const char* setting)
{
    return chooseStencilKernel(requested, supportedStencilKernels(), error, setting);
}
