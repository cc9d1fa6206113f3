// The update on the caller's arrays: every fault found before a cell is written.
#include "python/cube_step.h"

#include "app/kernel_choice.h"
#include "medium/kernel_catalogue.h"
#include "medium/stencil.h"
#include "python/thread_setting.h"

#include <cstdint>
#include <cstdlib>

namespace py = pybind11;

namespace {

// The array behind a step's argument, or TypeError: NumPy arrays only, so that nothing is copied
// or converted behind the caller's back (the result must land in their own array).
py::array floatArray(const py::object& value, const char* name)
{
    if (!py::isinstance<py::array>(value)) {
        throw py::type_error(std::string(name) + " must be a numpy.ndarray of float32, not " +
                             std::string(py::str(py::type::of(value).attr("__name__"))));
    }
    py::array array = py::reinterpret_borrow<py::array>(value);
    if (!array.dtype().is(py::dtype::of<float>())) {
        throw py::type_error(std::string(name) + " must have dtype float32, not " +
                             std::string(py::str(array.dtype())));
    }
    return array;
}

std::string shapeText(const py::array& array)
{
    std::string text = "(";
    for (py::ssize_t i = 0; i < array.ndim(); ++i) {
        text += (i > 0 ? ", " : "") + std::to_string(array.shape(i));
    }
    return text + (array.ndim() == 1 ? ",)" : ")");
}

// The cube's side, or ValueError when the array is no cube of 3 cells a side or more.
py::ssize_t cubeSide(const py::array& array, const char* name)
{
    if (array.ndim() != 3 || array.shape(0) != array.shape(1) || array.shape(0) != array.shape(2) ||
        array.shape(0) < 3) {
        throw py::value_error(std::string(name) + " must have shape (n, n, n) with n >= 3, not " +
                              shapeText(array));
    }
    if ((array.flags() & py::array::c_style) == 0) {
        throw py::value_error(std::string(name) +
                              " must be C-contiguous (numpy.ascontiguousarray makes a copy)");
    }
    return array.shape(0);
}

}  // namespace

StencilKernel moduleKernel(const std::optional<std::string>& name)
{
    std::string error;
    // An empty environment variable means unset; an empty name given as an argument is no name.
    if (name && name->empty()) {
        std::string names;
        for (const std::string& known : moduleKernelNames()) {
            names += (names.empty() ? "" : ", ") + known;
        }
        throw py::value_error("kernel='': unknown kernel; this processor runs " + names);
    }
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
    py::array from = floatArray(current, "current");
    py::array to = floatArray(other, "other");
    const py::ssize_t n = cubeSide(from, "current");
    if (cubeSide(to, "other") != n) {
        throw py::value_error("current and other must have one shape, not " + shapeText(from) +
                              " and " + shapeText(to));
    }
    if (!to.writeable()) {
        throw py::value_error("other is read-only: the step writes the next level into it");
    }
    const auto begin = [](const py::array& a) {
        return reinterpret_cast<std::uintptr_t>(a.data());
    };
    const auto bytes = static_cast<std::uintptr_t>(from.nbytes());
    if (begin(from) < begin(to) + bytes && begin(to) < begin(from) + bytes) {
        throw py::value_error(
            "current and other overlap: the step reads one while it writes "
            "the other, so they must share no memory");
    }
    const StencilKernel chosen = moduleKernel(kernel);
    const float* in = static_cast<const float*>(from.data());
    float* out = static_cast<float*>(to.mutable_data());
    const int side = static_cast<int>(n);
    py::gil_scoped_release unlocked;
    ModuleThreads threads;
    stepCubeWith(chosen, in, out, side, 1, side - 1);
}
