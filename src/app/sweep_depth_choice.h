// The recorder's sweep depth as its environment asks for it, and the one line that says why a
// request fails.
#pragma once

#include "medium/stencil_kernel.h"

#include <optional>
#include <string>

// The environment variable that sets the recorder's sweep depth: time steps per pass over the
// medium, 1 for single steps.
constexpr const char* SWEEP_VARIABLE = "WAVE_MEDIUM_SWEEP";

// The depth the recorder sweeps with when SWEEP_VARIABLE is unset or empty. Sweeps of 4 move a
// third of the memory of 4 single steps, which pays with the vector kernels; the portable
// kernel's compute binds at every thread count, where sweeps only add the seams' cost, so with
// it the recorder takes single steps (measured: docs/performance.md).
constexpr int VECTOR_KERNEL_SWEEP_DEPTH = 4;  // the default with the avx2 and avx512 kernels
int defaultSweepDepth(StencilKernel kernel);

// The depth requested gives, a whole number from 1 to MAX_SWEEP_DEPTH in decimal digits; null
// or empty, defaultSweepDepth(kernel). Otherwise nothing, and error holds one line that names
// the accepted values, such as
// "WAVE_MEDIUM_SWEEP=0: not a sweep depth; give 1 (single steps) to 8 time steps per sweep".
// The error line names the request as setting=requested.
std::optional<int> chooseSweepDepth(const char* requested, StencilKernel kernel, std::string& error,
                                    const char* setting = SWEEP_VARIABLE);
