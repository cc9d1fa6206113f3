// The two time levels of the medium, their roles, start values and the time step.
#include "medium.h"

#include "stencil.h"
#include "stencil_kernels.h"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Both arrays start on a huge-page boundary, so that the kernel can back them with 2 MiB pages:
// a step then walks 1.9 GB without a TLB miss every 4 KiB.
alignas(HUGE_PAGE_BYTES) Field firstField;
alignas(HUGE_PAGE_BYTES) Field secondField;
Field* currentField = &secondField;
Field* otherField = &firstField;

namespace {

// Unset until start-up chooses; the processor's features are not asked for before main.
std::optional<StencilKernel> chosenKernel;

// Asks for transparent huge pages on this machine, where they are granted on request only. It
// must come before the first touch: a page faulted in small stays small until the kernel's
// background merging gets to it. Where the request is refused the medium works the same, slower.
void adviseHugePages(Field& field)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(&field, sizeof(Field), MADV_HUGEPAGE);
#else
    (void)field;
#endif
}

// requested as it can be shown on one line: bytes outside printable ASCII as \xNN.
std::string printable(const char* requested)
{
    std::string shown;
    for (const char* p = requested; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += static_cast<char>(byte);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    return shown;
}

}  // namespace

void initMedium()
{
    currentField = &secondField;
    otherField = &firstField;
    adviseHugePages(firstField);
    adviseHugePages(secondField);
    // Each thread touches its own planes of both arrays first: the page faults, which cost more
    // than the stores, are taken on every core at once.
    // Cells with an index 623 but none 0 keep this value for the whole run: no step writes them.
#pragma omp parallel for schedule(static)
    for (int z = 1; z < MEDIUM_SIZE; ++z) {
        for (int y = 1; y < MEDIUM_SIZE; ++y) {
            for (int x = 1; x < MEDIUM_SIZE; ++x) {
                firstField[z][y][x] = INITIAL_CELL_VALUE;
                secondField[z][y][x] = INITIAL_CELL_VALUE;
            }
        }
    }
}

void stepMedium()
{
    stepMediumWhile({});
}

// The one parallel region of a step. Thread 0 is the calling thread: it runs work first, and
// the pieces it has no time for go to the others as they come free.
void stepMediumWhile(const std::function<void()>& work)
{
    swapFieldRoles();
    const StencilKernel kernel = stencilKernelInUse();
    const float* current = &(*currentField)[0][0][0];
    float* other = &(*otherField)[0][0][0];
    const StepPlan plan = planStep(MEDIUM_SIZE, 1, MEDIUM_SIZE - 1, omp_get_max_threads());
    StepClaims claims(plan);
#pragma omp parallel
    {
        if (work && omp_get_thread_num() == 0) {
            work();
        }
        stepClaimed(kernel, current, other, claims);
    }
}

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
        std::string(KERNEL_VARIABLE) + "=" + (named ? printable(requested) : "");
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

void useStencilKernel(StencilKernel kernel)
{
    chosenKernel = kernel;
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

StencilKernel stencilKernelInUse()
{
    return chosenKernel ? *chosenKernel : fastestStencilKernel();
}

void swapFieldRoles()
{
    std::swap(currentField, otherField);
}
