// The Python errors the module's C++ raises: a Python exception with a message, and what a
// signal's handler raised once Ctrl+C has come.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

[[noreturn]] inline void throwPythonError(PyObject* type, const std::string& message)
{
    PyErr_SetString(type, message.c_str());
    throw pybind11::error_already_set();
}

// Raises KeyboardInterrupt (or what a signal's handler raised) once Ctrl+C has come.
inline void checkSignals()
{
    if (PyErr_CheckSignals() != 0) {
        throw pybind11::error_already_set();
    }
}
