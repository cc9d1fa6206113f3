// The kernel a program asks for through its environment, chosen at start-up by the window
// program, the recorder and the benchmark alike, the recorder's sweep depth, and the one line
// that says why a request fails.
#pragma once

#include "medium/stencil_kernel.h"

#include <optional>
#include <string>
#include <vector>

// The environment variable that names the kernel of the program and the recorder.
constexpr const char* KERNEL_VARIABLE = "WAVE_MEDIUM_KERNEL";

// The kernel that requested names ("portable", "avx2" or "avx512") if it is among runnable
// (narrowest first); null or empty, the widest of runnable. Otherwise nothing, and error holds
// one line that names the kernels of runnable, such as
// "WAVE_MEDIUM_KERNEL=avx9: unknown kernel; this processor runs portable, avx2, avx512".
std::optional<StencilKernel> chooseStencilKernel(const char* requested,
                                                 const std::vector<StencilKernel>& runnable,
                                                 std::string& error);

// chooseStencilKernel among the kernels this build and processor run.
std::optional<StencilKernel> chooseStencilKernel(const char* requested, std::string& error);

// useStencilKernel with the kernel that KERNEL_VARIABLE of the environment names, or the widest
// when it is unset or empty. Answers the error line of chooseStencilKernel, empty when the
// kernel is in use.
std::string useRequestedStencilKernel();

// The environment variable that sets the recorder's sweep depth: time steps per pass over the
// medium, 1 for single steps.
constexpr const char* SWEEP_VARIABLE = "WAVE_MEDIUM_SWEEP";

// The depth the recorder sweeps with when SWEEP_VARIABLE is unset or empty: 0, for the one its
// trials measure the faster as the run goes (DepthTrials), single steps or sweeps. On a
// 15-core AMD EPYC Zen 4 shared with other work either one was the faster at times
// (docs/performance.md).
constexpr int DEFAULT_SWEEP_DEPTH = 0;

// The depth requested gives, a whole number from 1 to MAX_SWEEP_DEPTH in decimal digits; null
// or empty, DEFAULT_SWEEP_DEPTH. Otherwise nothing, and error holds one line that names the
// accepted values, such as
// "WAVE_MEDIUM_SWEEP=0: not a sweep depth; give 1 (single steps) to 8 time steps per sweep".
std::optional<int> chooseSweepDepth(const char* requested, std::string& error);
