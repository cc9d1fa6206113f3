// The kernel a program asks for through its environment, chosen at start-up by the window
// program, the recorder and the benchmark alike, and the one line that says why a request fails.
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
