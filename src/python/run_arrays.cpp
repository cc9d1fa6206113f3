// The NumPy arrays of a run.
#include "python/run_arrays.h"

#include "medium/gathered_slice.h"

#include <algorithm>

namespace py = pybind11;

// Hands float data to NumPy in two ways: fieldView wraps the medium's own memory, so later steps
// show through it, while the other two functions fill fresh arrays that keep their values.
py::array fieldView(const Field& field)
{
    const py::ssize_t side = MEDIUM_SIZE;
    const py::ssize_t cell = sizeof(float);
    // Strides are in bytes: with side 624 they are 1557504, 2496 and 4. The const field selects
    // pybind11's read-only buffer.
    const py::memoryview view = py::memoryview::from_buffer(
        &field[0][0][0], {side, side, side}, {side * side * cell, side * cell, cell});
    return py::module_::import("numpy").attr("asarray")(view);
}

py::array crossSectionOf(GatheredSlice cells)
{
    py::array_t<float> out({MEDIUM_SIZE, MEDIUM_SIZE});
    float* to = out.mutable_data();
    for (int y = 0; y < MEDIUM_SIZE; ++y) {
        for (int x = 0; x < MEDIUM_SIZE; ++x) {
            to[y * MEDIUM_SIZE + x] = cells[gatheredCellIndex(MEDIUM_SIZE, x, y)];
        }
    }
    return out;
}

py::array axisArray(const AxisCells& axis)
{
    py::array_t<float> out(MEDIUM_SIZE);
    std::copy(axis.begin(), axis.end(), out.mutable_data());
    return out;
}
