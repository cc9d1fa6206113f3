// The names of the time step's kernels, one per instruction set, with nothing else: what a user
// of the medium needs to say which kernel steps it.
#pragma once

// portable runs on any processor; avx2 needs AVX2 and FMA; avx512 needs AVX-512 F and VL.
enum class StencilKernel { portable, avx2, avx512 };

// Every kernel, narrowest first, whether this build and processor have it or not.
constexpr StencilKernel ALL_STENCIL_KERNELS[] = {StencilKernel::portable, StencilKernel::avx2,
                                                 StencilKernel::avx512};
