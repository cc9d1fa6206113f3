// The step of a cube of any size, handed to the parallel step.
#include "medium/stencil.h"

#include "medium/kernel_catalogue.h"
#include "medium/parallel_step.h"

void stepCubeWith(StencilKernel kernel, const float* current, float* other, int n, int zBegin,
                  int zEnd)
{
    stepInParallel(kernel, current, other, n, zBegin, zEnd, {});
}

void stepCube(const float* current, float* other, int n, int zBegin, int zEnd)
{
    stepCubeWith(fastestStencilKernel(), current, other, n, zBegin, zEnd);
}
