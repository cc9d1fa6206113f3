// The checks a cube's NumPy arrays pass before the medium's update touches them, shared by step()
// and Cube: type, dtype, shape, memory order, writability and overlap, each fault named.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

// The array behind an argument, or TypeError naming it: NumPy arrays only, so that nothing is
// copied or converted behind the caller's back (the result must land in their own array), of
// any float32 dtype in this processor's byte order (with metadata or not); a byte-swapped
// float32 is refused by name.
pybind11::array floatCubeArray(const pybind11::object& value, const char* name);

// The cube's side, or ValueError naming the argument when the array is no C-contiguous cube of
// 3 cells a side or more.
pybind11::ssize_t cubeSide(const pybind11::array& array, const char* name);

// The side of the cubes current and other, or ValueError naming the argument that is no cube
// (cubeSide) or saying that their shapes differ.
pybind11::ssize_t cubePairSide(const pybind11::array& current, const pybind11::array& other);

// The shape as Python prints it, "(4, 4, 5)".
std::string shapeText(const pybind11::array& array);

// ValueError naming the argument when the array is read-only; why says what writes it.
void requireWritable(const pybind11::array& array, const char* name, const char* why);

// Whether the memory of two arrays overlaps.
bool arraysOverlap(const pybind11::array& a, const pybind11::array& b);
