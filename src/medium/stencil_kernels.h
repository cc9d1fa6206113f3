// The time step's kernels, one per instruction set, and the choice among them at run time.
#pragma once

#include "stencil.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// portable runs on any processor; avx2 needs AVX2 and FMA; avx512 needs AVX-512 F and VL.
enum class StencilKernel { portable, avx2, avx512 };

// Every kernel, narrowest first, whether this build and processor have it or not.
constexpr StencilKernel ALL_STENCIL_KERNELS[] = {StencilKernel::portable, StencilKernel::avx2,
                                                 StencilKernel::avx512};

// Compiled into this build and supported by this processor.
bool stencilKernelSupported(StencilKernel kernel);

// The kernels that stencilKernelSupported answers true for, narrowest first.
std::vector<StencilKernel> supportedStencilKernels();

// The kernel that stepCube uses: the widest one supported here.
StencilKernel fastestStencilKernel();

const char* stencilKernelName(StencilKernel kernel);

// stepCube with the given kernel, which must be supported. The threads, omp_get_max_threads()
// of them, claim the pieces of planStep (StepClaims) and stream each piece's planes through its
// band of rows.
void stepCubeWith(StencilKernel kernel, const float* current, float* other, int n, int zBegin,
                  int zEnd);

// Steps one piece of a plan for an n*n*n cube with the given kernel, which must be supported,
// on the calling thread.
void stepPiece(StencilKernel kernel, const float* current, float* other, int n,
               const StepPiece& piece);

// Which runs of each band of a plan are still to be stepped. Every thread of a team first
// takes the runs of its own bands in order, so that it streams the planes through a band
// without fetching any twice, then the last runs of the other bands, as it comes free.
class StepClaims {
public:
    explicit StepClaims(const StepPlan& plan);
    // Claims a piece for thread thread of threads; false when none is left.
    bool claim(int thread, int threads, StepPiece& piece);
    int n() const { return plan.n; }

private:
    const StepPlan& plan;
    // Per band: the first run not taken (low half) and one past the last (high half).
    std::unique_ptr<std::atomic<std::uint64_t>[]> runs;
};

// The calling thread's share of a step, with claims shared by the whole team.
void stepClaimed(StencilKernel kernel, const float* current, float* other, StepClaims& claims);

// Each kernel steps rows [yBegin, yEnd) of plane z of an n*n*n cube, 1 <= yBegin, yEnd <= n - 1,
// 1 <= z <= n - 2: other = weighted 27-cell sum of current, minus other, in the literal order.
void stepRowsPortable(const float* current, float* other, int n, int z, int yBegin, int yEnd);
#if defined(__x86_64__)
void stepRowsAvx2(const float* current, float* other, int n, int z, int yBegin, int yEnd);
void stepRowsAvx512(const float* current, float* other, int n, int z, int yBegin, int yEnd);
#endif
