// The checks of a cube's arrays: every fault found before a cell is written.
#include "python/cube_arrays.h"

#include <cstdint>

namespace py = pybind11;

// Checks run from the object's type to its element kind and then its byte order, so each later
// check can rely on the earlier ones. The array returned is the caller's own object with one more
// reference, not a copy, which is what lets later writes land in their memory.
py::array floatCubeArray(const py::object& value, const char* name)
{
    if (!py::isinstance<py::array>(value)) {
        throw py::type_error(std::string(name) + " must be a numpy.ndarray of float32, not " +
                             std::string(py::str(py::type::of(value).attr("__name__"))));
    }
    py::array array = py::reinterpret_borrow<py::array>(value);
    // Equal descriptors, not one object: a float32 with metadata, or one built from '<f4', is
    // float32 all the same.
    py::dtype dtype = array.dtype();
    // Kind 'f' also covers float16 and float64, so the item size of 4 bytes is what singles out
    // float32.
    if (dtype.kind() != 'f' || dtype.itemsize() != 4) {
        throw py::type_error(std::string(name) + " must have dtype float32, not " +
                             std::string(py::str(array.dtype())));
    }
    // A '>f4' array on a little-endian processor passes the kind and size test above, but its
    // bytes would be read as wrong numbers.
    if (!dtype.attr("isnative").cast<bool>()) {
        throw py::type_error(std::string(name) + " must have dtype float32 in this processor's " +
                             "byte order, not the byte-swapped " +
                             std::string(py::str(dtype.attr("str"))) +
                             " (array.astype(numpy.float32) makes a copy)");
    }
    return array;
}

py::ssize_t cubePairSide(const py::array& current, const py::array& other)
{
    const py::ssize_t n = cubeSide(current, "current");
    // Comparing one side is enough, since cubeSide has already proved that all three sides of each
    // array are equal.
    if (cubeSide(other, "other") != n) {
        throw py::value_error("current and other must have one shape, not " + shapeText(current) +
                              " and " + shapeText(other));
    }
    return n;
}

std::string shapeText(const py::array& array)
{
    std::string text = "(";
    for (py::ssize_t i = 0; i < array.ndim(); ++i) {
        text += (i > 0 ? ", " : "") + std::to_string(array.shape(i));
    }
    // Python writes a tuple of one element with a trailing comma, so shape 5 prints as (5,) and
    // not (5).
    return text + (array.ndim() == 1 ? ",)" : ")");
}

py::ssize_t cubeSide(const py::array& array, const char* name)
{
    // The count of dimensions is tested first because the shape(1) and shape(2) after it exist
    // only on an array of three. A side of 3 is the least that leaves a cell inside the outer
    // layer: 3 - 2 = 1.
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

void requireWritable(const py::array& array, const char* name, const char* why)
{
    if (!array.writeable()) {
        throw py::value_error(std::string(name) + " is read-only: " + why);
    }
}

bool arraysOverlap(const py::array& a, const py::array& b)
{
    // Addresses are compared as integers, since ordering pointers into unrelated arrays with < has
    // no defined result in C++. The ranges are half open: a 3-cell cube takes 27 * 4 = 108 bytes,
    // so one at 1000 and another at 1108 touch without overlapping. Start plus nbytes is the true
    // extent only of a contiguous array, so check cubeSide first.
    const auto begin = [](const py::array& array) {
        return reinterpret_cast<std::uintptr_t>(array.data());
    };
    const auto end = [&begin](const py::array& array) {
        return begin(array) + static_cast<std::uintptr_t>(array.nbytes());
    };
    return begin(a) < end(b) && begin(b) < end(a);
}
