// The 27-point update rule: the literal reference, and the threaded step that the medium runs
// with the widest kernel this processor supports.
#include "stencil.h"

#include "stencil_cell.h"
#include "stencil_kernels.h"

#include <omp.h>

#include <algorithm>
#include <cstddef>

namespace {

// The most rows of one band. A thread streams the planes through its band, and the source rows
// that a band needs from three planes (under 500 KB) stay in a core's L2 cache from one plane to
// the next, so the current level comes from memory about once.
constexpr int MAX_BAND_ROWS = 64;

using StepRows = void (*)(const float* current, float* other, int n, int z, int yBegin, int yEnd);

StepRows rowKernel(StencilKernel kernel)
{
    switch (kernel) {
#if defined(__x86_64__)
    case StencilKernel::avx512:
        return stepRowsAvx512;
    case StencilKernel::avx2:
        return stepRowsAvx2;
#endif
    default:
        return stepRowsPortable;
    }
}

}  // namespace

bool stencilKernelSupported(StencilKernel kernel)
{
    switch (kernel) {
    case StencilKernel::portable:
        return true;
#if defined(__x86_64__)
    case StencilKernel::avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case StencilKernel::avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#endif
    default:
        return false;
    }
}

StencilKernel fastestStencilKernel()
{
    static const StencilKernel fastest = [] {
        for (StencilKernel kernel : {StencilKernel::avx512, StencilKernel::avx2}) {
            if (stencilKernelSupported(kernel)) {
                return kernel;
            }
        }
        return StencilKernel::portable;
    }();
    return fastest;
}

const char* stencilKernelName(StencilKernel kernel)
{
    switch (kernel) {
    case StencilKernel::avx512:
        return "avx512";
    case StencilKernel::avx2:
        return "avx2";
    default:
        return "portable";
    }
}

// The rows are cut into bands of at most MAX_BAND_ROWS, as many as a multiple of the thread
// count so that each thread gets the same share, and cut at even rows so that the kernel can
// pair them.
void stepCubeWith(StencilKernel kernel, const float* current, float* other, int n, int zBegin,
                  int zEnd)
{
    const int rows = n - 2;
    if (rows <= 0 || zBegin >= zEnd) {
        return;
    }
    const StepRows stepRows = rowKernel(kernel);
    const int threads = omp_get_max_threads();
    const int pairs = (rows + 1) / 2;
    const int wanted = std::max(threads, (rows + MAX_BAND_ROWS - 1) / MAX_BAND_ROWS);
    const int bands = std::min(pairs, (wanted + threads - 1) / threads * threads);
#pragma omp parallel for schedule(static)
    for (int band = 0; band < bands; ++band) {
        const int yBegin = 1 + 2 * static_cast<int>(static_cast<long long>(pairs) * band / bands);
        const int yEnd = std::min(
            n - 1, 1 + 2 * static_cast<int>(static_cast<long long>(pairs) * (band + 1) / bands));
        for (int z = zBegin; z < zEnd; ++z) {
            stepRows(current, other, n, z, yBegin, yEnd);
        }
    }
}

void stepCube(const float* current, float* other, int n, int zBegin, int zEnd)
{
    stepCubeWith(fastestStencilKernel(), current, other, n, zBegin, zEnd);
}

// Built without auto-vectorisation: one cell at a time, as written.
void stepCubeReference(const float* current, float* other, int n)
{
    const std::ptrdiff_t row = n;
    const std::ptrdiff_t plane = row * n;
    for (int z = 1; z < n - 1; ++z) {
        for (int y = 1; y < n - 1; ++y) {
            for (int x = 1; x < n - 1; ++x) {
                const std::ptrdiff_t i = z * plane + y * row + x;
                other[i] = updatedCell(current, other, i, row, plane);
            }
        }
    }
}
