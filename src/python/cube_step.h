// The exact update on the caller's own NumPy arrays, and the kernels it may run with.
#pragma once

#include "medium/stencil_kernel.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

// The kernel that a Python call names, or for None the programs' choice (WAVE_MEDIUM_KERNEL
// when set, else the widest this processor runs). Raises ValueError naming the kernels this
// processor runs.
StencilKernel moduleKernel(const std::optional<std::string>& name);

// The names of the kernels this processor runs, narrowest first.
std::vector<std::string> moduleKernelNames();

// Overwrites other with the next level of the n*n*n cube whose levels are current and other, as
// the medium's step does, on moduleThreadCount() threads without the GIL. Both must be
// C-contiguous float32 arrays of one shape (n, n, n), n >= 3, that share no memory, and other
// must be writable: otherwise TypeError (not a float32 array) or ValueError names the fault and
// no cell is written.
void stepArrays(const pybind11::object& current, const pybind11::object& other,
                const std::optional<std::string>& kernel);
