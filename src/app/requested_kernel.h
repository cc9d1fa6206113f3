// The kernel that the environment asks for, put in use in the process-wide medium by the window
// program, the recorder and the benchmark alike.
#pragma once

#include <string>

// useStencilKernel with the kernel that KERNEL_VARIABLE of the environment names, or the widest
// when it is unset or empty. Answers the error line of chooseStencilKernel, empty when the
// kernel is in use.
std::string useRequestedStencilKernel();
