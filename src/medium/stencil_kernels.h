// The time step's kernels, one per instruction set, and the choice among them at run time.
#pragma once

#include <functional>

// portable runs on any processor; avx2 needs AVX2 and FMA; avx512 needs AVX-512 F and VL.
enum class StencilKernel { portable, avx2, avx512 };

// Compiled into this build and supported by this processor.
bool stencilKernelSupported(StencilKernel kernel);

// The kernel that stepCube uses: the widest one supported here.
StencilKernel fastestStencilKernel();

const char* stencilKernelName(StencilKernel kernel);

// stepCube with the given kernel, which must be supported. The threads, omp_get_max_threads()
// of them, take bands of rows in runs of planes and stream the planes through the band. The
// calling thread first runs alongside, if given, while the others start, then joins them;
// alongside must not touch the cube.
void stepCubeWith(StencilKernel kernel, const float* current, float* other, int n, int zBegin,
                  int zEnd, const std::function<void()>& alongside = {});

// Each kernel steps rows [yBegin, yEnd) of plane z of an n*n*n cube, 1 <= yBegin, yEnd <= n - 1,
// 1 <= z <= n - 2: other = weighted 27-cell sum of current, minus other, in the literal order.
void stepRowsPortable(const float* current, float* other, int n, int z, int yBegin, int yEnd);
#if defined(__x86_64__)
void stepRowsAvx2(const float* current, float* other, int n, int z, int yBegin, int yEnd);
void stepRowsAvx512(const float* current, float* other, int n, int z, int yBegin, int yEnd);
#endif
