// The kernels this build and processor run, their names, and stepping a piece with one.
#include "medium/kernel_catalogue.h"

#include "medium/row_kernels.h"

namespace {

using StepRows = void (*)(const float* current, float* other, int n, int z, int yBegin, int yEnd);

// Looks only at what the build contains, not at the processor: the caller must pass a kernel that
// stencilKernelSupported accepts. In a build for another architecture, avx2 and avx512 fall to the
// portable kernel.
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
        // FMA is a processor feature of its own, which AVX2 does not imply, so both are asked for.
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
    // The portable kernel is always there, and the list runs narrowest first.
    static const StencilKernel fastest = supportedStencilKernels().back();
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

// Keeps the order of ALL_STENCIL_KERNELS, on which fastestStencilKernel relies when it takes the
// last entry.
std::vector<StencilKernel> supportedStencilKernels()
{
    std::vector<StencilKernel> kernels;
    for (StencilKernel kernel : ALL_STENCIL_KERNELS) {
        if (stencilKernelSupported(kernel)) {
            kernels.push_back(kernel);
        }
    }
    return kernels;
}

// Both ranges are half-open: zBegin 2 and zEnd 5 step planes 2, 3 and 4, and equal bounds step
// none. The kernel is looked up once for the whole piece.
void stepPiece(StencilKernel kernel, const float* current, float* other, int n,
               const StepPiece& piece)
{
    const StepRows stepRows = rowKernel(kernel);
    for (int z = piece.zBegin; z < piece.zEnd; ++z) {
        stepRows(current, other, n, z, piece.yBegin, piece.yEnd);
    }
}
