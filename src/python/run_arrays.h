// The NumPy arrays of a run: the medium's levels as read-only views, and a frame's cross-section
// and centre axis as copies.
#pragma once

#include "medium/medium.h"
#include "view/profile_curves.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

// A read-only NumPy array over cells of the medium, sharing its memory: a view of a read-only
// memoryview, so that NumPy refuses to make it writable.
pybind11::array fieldView(const Field& field);

// The cross-section as the picture shows it, [row][column], from a slice gathered as a sweep
// gathers it ([column][row]).
pybind11::array crossSectionOf(GatheredSlice cells);

pybind11::array axisArray(const AxisCells& axis);

// An array of a frame that a call has run, made again where Ctrl+C interrupted Python code that
// making it ran (NumPy's, the first time): the frame must not be lost, so interrupted is set and
// Ctrl+C is raised again once the call's frames are kept.
template <class Make>
pybind11::object madeDespiteCtrlC(bool& interrupted, const Make& make)
{
    for (;;) {
        try {
            return make();
        } catch (pybind11::error_already_set& error) {
            if (!error.matches(PyExc_KeyboardInterrupt)) {
                throw;
            }
            interrupted = true;
        }
    }
}
