// The 27-point update rule: the literal reference, the kernels this processor supports, the
// pieces a step is cut into, and stepping them.
#include "stencil.h"

#include "stencil_cell.h"
#include "stencil_kernels.h"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// The most rows of one band. A thread streams a run of planes through a band, and the source
// rows that a band needs from three planes (under 500 KB) stay in a core's L2 cache from one
// plane to the next, so the current level comes from memory about once.
constexpr int MAX_BAND_ROWS = 64;

// Runs of planes per band where there is more than one thread: the work is handed out in bands
// times runs pieces, as threads come free, so a thread on a slower or busier core takes fewer.
// A thread that goes on with the next run of its band has the planes it needs in its cache; a run
// taken from another band starts by fetching two planes more than it steps, 2 in 19 on the medium.
// Measured on a 15-core AMD EPYC Zen 4 (a KVM guest whose cores run unevenly fast) at 15 threads,
// in interleaved runs: 32 runs 3-5 % faster on average than 8, 16 and 64 between. One thread steps
// each band in one run.
constexpr int PLANE_RUNS = 32;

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

// The rows are cut into at least one band per thread, of at most MAX_BAND_ROWS, at even rows so
// that the kernel can pair them; each band's planes into PLANE_RUNS runs when threads share them.
StepPlan planStep(int n, int zBegin, int zEnd, int threads)
{
    StepPlan plan;
    plan.n = n;
    plan.zBegin = zBegin;
    plan.zEnd = zEnd;
    const int rows = n - 2;
    const int planes = zEnd - zBegin;
    if (rows <= 0 || planes <= 0) {
        return plan;
    }
    const int pairs = (rows + 1) / 2;
    plan.bands =
        std::min(pairs, std::max({1, threads, (rows + MAX_BAND_ROWS - 1) / MAX_BAND_ROWS}));
    plan.runs = std::min(planes, threads > 1 ? PLANE_RUNS : 1);
    plan.pieces = plan.bands * plan.runs;
    return plan;
}

StepPiece pieceOf(const StepPlan& plan, int index)
{
    const int pairs = (plan.n - 1) / 2;
    const int planes = plan.zEnd - plan.zBegin;
    const int band = index % plan.bands;
    const int run = index / plan.bands;
    auto bandStart = [&](int b) {
        return 1 + 2 * static_cast<int>(static_cast<long long>(pairs) * b / plan.bands);
    };
    return {bandStart(band), std::min(plan.n - 1, bandStart(band + 1)),
            plan.zBegin + planes * run / plan.runs, plan.zBegin + planes * (run + 1) / plan.runs};
}

void stepPiece(StencilKernel kernel, const float* current, float* other, int n,
               const StepPiece& piece)
{
    const StepRows stepRows = rowKernel(kernel);
    for (int z = piece.zBegin; z < piece.zEnd; ++z) {
        stepRows(current, other, n, z, piece.yBegin, piece.yEnd);
    }
}

StepClaims::StepClaims(const StepPlan& plan)
    : plan(plan), runs(new std::atomic<std::uint64_t>[std::max(plan.bands, 1)])
{
    for (int band = 0; band < plan.bands; ++band) {
        runs[band].store(std::uint64_t(plan.runs) << 32);
    }
}

bool StepClaims::claim(int thread, int threads, StepPiece& piece)
{
    // From the front of the thread's own bands, then from the back of any band.
    for (int band = thread; band < plan.bands; band += std::max(threads, 1)) {
        std::uint64_t span = runs[band].load();
        while (std::uint32_t(span) < span >> 32) {
            if (runs[band].compare_exchange_weak(span, span + 1)) {
                piece = pieceOf(plan, int(std::uint32_t(span)) * plan.bands + band);
                return true;
            }
        }
    }
    for (int k = 1; k <= plan.bands; ++k) {
        const int band = (thread + k) % plan.bands;
        std::uint64_t span = runs[band].load();
        while (std::uint32_t(span) < span >> 32) {
            if (runs[band].compare_exchange_weak(span, span - (std::uint64_t(1) << 32))) {
                piece = pieceOf(plan, (int(span >> 32) - 1) * plan.bands + band);
                return true;
            }
        }
    }
    return false;
}

void stepClaimed(StencilKernel kernel, const float* current, float* other, StepClaims& claims)
{
    StepPiece piece;
    while (claims.claim(omp_get_thread_num(), omp_get_num_threads(), piece)) {
        stepPiece(kernel, current, other, claims.n(), piece);
    }
}

void stepCubeWith(StencilKernel kernel, const float* current, float* other, int n, int zBegin,
                  int zEnd)
{
    const StepPlan plan = planStep(n, zBegin, zEnd, omp_get_max_threads());
    if (plan.pieces == 0) {
        return;
    }
    StepClaims claims(plan);
#pragma omp parallel
    stepClaimed(kernel, current, other, claims);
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
