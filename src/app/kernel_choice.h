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
                                                 std::string& error,
                                                 const char* setting = KERNEL_VARIABLE);

// chooseStencilKernel among the kernels this build and processor run; the error line names the
// request as setting=requested (the Python module's setting is its argument, "kernel").
std::optional<StencilKernel> chooseStencilKernel(const char* requested, std::string& error,
                                                 const char* setting = KERNEL_VARIABLE);
