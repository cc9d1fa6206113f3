// The kernels this build and processor run, their names, and stepping one piece of a step with
// one of them on the calling thread.
#pragma once

#include "medium/stencil_kernel.h"
#include "medium/step_plan.h"

#include <vector>

// Compiled into this build and supported by this processor.
bool stencilKernelSupported(StencilKernel kernel);

// The kernels that stencilKernelSupported answers true for, narrowest first.
std::vector<StencilKernel> supportedStencilKernels();

// The kernel that stepCube uses: the widest one supported here.
StencilKernel fastestStencilKernel();

// "portable", "avx2" or "avx512".
const char* stencilKernelName(StencilKernel kernel);

// Steps one piece of a plan for an n*n*n cube with the given kernel, which must be supported,
// on the calling thread: each plane of the piece's run through its band of rows.
void stepPiece(StencilKernel kernel, const float* current, float* other, int n,
               const StepPiece& piece);
