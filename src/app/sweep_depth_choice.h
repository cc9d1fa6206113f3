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
// third of the memory of 4 single steps; with the vector kernels they ran about as fast as
// single steps where compute binds and faster where memory does, and timing single steps
// against sweeps as a run went kept less of that on a host whose speed changed from second to
// second. The portable kernel's compute binds at every thread count, and there sweeps only add
// the seams' cost, so with it the recorder takes single steps (docs/performance.md).
constexpr int DEFAULT_SWEEP_DEPTH = 4;
int defaultSweepDepth(StencilKernel kernel);

// The depth requested gives, a whole number from 1 to MAX_SWEEP_DEPTH in decimal digits; null
// or empty, defaultSweepDepth(kernel). Otherwise nothing, and error holds one line that names
// the accepted values, such as
// "WAVE_MEDIUM_SWEEP=0: not a sweep depth; give 1 (single steps) to 8 time steps per sweep".
// The error line names the request as setting=requested.
std::optional<int> chooseSweepDepth(const char* requested, StencilKernel kernel, std::string& error,
                                    const char* setting = SWEEP_VARIABLE);
