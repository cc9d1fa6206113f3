// The two time levels of the medium, their roles, start values, the time step, and the source
// and sweeps on them.
#include "medium/medium.h"

#include "medium/kernel_catalogue.h"
#include "medium/parallel_step.h"
#include "medium/source.h"

#include <cstring>
#include <optional>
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

void releaseMedium()
{
#if defined(__linux__)
    // Private anonymous memory comes back as zero pages, so no cell keeps a stale value.
    madvise(&firstField, sizeof(Field), MADV_DONTNEED);
    madvise(&secondField, sizeof(Field), MADV_DONTNEED);
#else
    std::memset(&firstField, 0, sizeof(Field));
    std::memset(&secondField, 0, sizeof(Field));
#endif
}

void stepMedium()
{
    stepMediumWhile({});
}

void stepMediumWhile(const std::function<void()>& work)
{
    swapFieldRoles();
    stepInParallel(stencilKernelInUse(), &(*currentField)[0][0][0], &(*otherField)[0][0][0],
                   MEDIUM_SIZE, 1, MEDIUM_SIZE - 1, work);
}

void useStencilKernel(StencilKernel kernel)
{
    chosenKernel = kernel;
}

StencilKernel stencilKernelInUse()
{
    return chosenKernel ? *chosenKernel : fastestStencilKernel();
}

void swapFieldRoles()
{
    std::swap(currentField, otherField);
}

void injectSphericalSource(int wavelength, int frame)
{
    const SourceImpulses source = sphericalSourceImpulses(wavelength, frame);
    applyImpulseBlock(&(*currentField)[0][0][0], MEDIUM_SIZE, source, 1);
    applyImpulseBlock(&(*otherField)[0][0][0], MEDIUM_SIZE, source, -1);
}

void sweepMediumWith(StencilKernel kernel, const std::vector<SweepLevel>& levels, int depth)
{
    float* current = &(*currentField)[0][0][0];
    float* other = &(*otherField)[0][0][0];
    sweepCubeWith(kernel, current, other, MEDIUM_SIZE, MEDIUM_CENTER, levels, depth);
    if (current != &(*currentField)[0][0][0]) {
        swapFieldRoles();
    }
}

void sweepMedium(const std::vector<SweepLevel>& levels, int depth)
{
    sweepMediumWith(stencilKernelInUse(), levels, depth);
}
