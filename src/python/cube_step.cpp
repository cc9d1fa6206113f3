// The update on the caller's arrays: every fault found before a cell is written.
#include "python/cube_step.h"

#include "app/kernel_choice.h"
#include "medium/kernel_catalogue.h"
#include "medium/stencil.h"
#include "python/cube_arrays.h"
#include "python/thread_setting.h"

#include <cstdlib>

namespace py = pybind11;

StencilKernel moduleKernel(const std::optional<std::string>& name)
{
    // Receives the refusal text from chooseStencilKernel, which the throw near the end passes on
    // as the ValueError's message.
    std::string error;
    // An empty environment variable means unset; an empty name given as an argument is no name.
    if (name && name->empty()) {
        std::string names;
        for (const std::string& known : moduleKernelNames()) {
            names += (names.empty() ? "" : ", ") + known;
        }
        throw py::value_error("kernel='': unknown kernel; this processor runs " + names);
    }
    // A name given by the caller outranks the environment, which is read only when name is None.
    // The last argument makes the refusal speak of the Python argument instead of the variable.
    const std::optional<StencilKernel> kernel =
        name ? chooseStencilKernel(name->c_str(), error, "kernel")
             : chooseStencilKernel(std::getenv(KERNEL_VARIABLE), error);
    if (!kernel) {
        throw py::value_error(error);
    }
    return *kernel;
}

std::vector<std::string> moduleKernelNames()
{
    std::vector<std::string> names;
    for (StencilKernel kernel : supportedStencilKernels()) {
        names.emplace_back(stencilKernelName(kernel));
    }
    return names;
}

void stepArrays(const py::object& current, const py::object& other,
                const std::optional<std::string>& kernel)
{
    py::array from = floatCubeArray(current, "current");
    py::array to = floatCubeArray(other, "other");
    const py::ssize_t n = cubePairSide(from, to);
    requireWritable(to, "other", "the step writes the next level into it");
    if (arraysOverlap(from, to)) {
        throw py::value_error(
            "current and other overlap: the step reads one while it writes "
            "the other, so they must share no memory");
    }
    // Resolved while the GIL is still held, because a refusal raises a Python error, and before
    // the pointer for writing is taken.
    const StencilKernel chosen = moduleKernel(kernel);
    const float* in = static_cast<const float*>(from.data());
    float* out = static_cast<float*>(to.mutable_data());
    const int side = static_cast<int>(n);
    // The order of declarations matters: on return threads is destroyed first, then the GIL is
    // taken back, and only then do from and to drop their array references, which needs the GIL.
    py::gil_scoped_release unlocked;
    ModuleThreads threads;
    // The smallest side accepted is 3, which gives the bounds 1 and 2, so the first bound stays
    // below the second.
    stepCubeWith(chosen, in, out, side, 1, side - 1);
}
