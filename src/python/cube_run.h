// wave_medium.Cube: the medium's update run in place on the caller's own two arrays, by sweeps,
// with a source of the caller's own and time reversed between calls. No state of the process:
// any number of cubes live beside each other and beside a run.
#pragma once

#include "medium/stencil_kernel.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <string>

class PythonCube {
public:
    // Takes the two levels of an n*n*n cube, current and other, as the medium's roles name them,
    // without copying: C-contiguous writable float32 arrays of one shape, n >= 3, sharing no
    // memory with each other or with another live cube's. Holds both arrays alive. Raises
    // TypeError or ValueError naming the argument, or ValueError for an unknown kernel.
    PythonCube(const pybind11::object& current, const pybind11::object& other,
               const std::optional<std::string>& kernel);
    ~PythonCube();
    PythonCube(const PythonCube&) = delete;
    PythonCube& operator=(const PythonCube&) = delete;

    // The arrays in their roles now; RuntimeError while another thread advances the cube.
    pybind11::array current() const;
    pybind11::array other() const;
    long long steps() const { return steps_; }
    std::string kernel() const;

    // Runs steps steps of the medium's rule (exchange the roles, then other = S(current) -
    // other), in calls of sweeps of depth levels (None: WAVE_MEDIUM_SWEEP, else the programs'
    // default) without the GIL; source, a wave_medium.Source or None, is applied before each
    // step its impulses cover. probes, cells (z, y, x), and sliceX, a column x, are read from
    // current as each step begins, before its source, inside the sweeps: row t of their arrays,
    // (steps, cells) and (steps, n, n) float32, is step t's. Answers None, the probes' array,
    // the slices' or both (probes first). Every fault is refused before a cell is written. On
    // Ctrl+C raises KeyboardInterrupt between calls, with whole levels in both arrays and
    // steps() counting the steps run; the values read go with the call.
    pybind11::object advance(const pybind11::object& steps, const pybind11::object& depth,
                             const pybind11::object& source, const pybind11::object& probes,
                             const pybind11::object& sliceX);

    // Exchanges the roles, as the reverse command does; no cell changes.
    void reverse();

    // Whether the array's memory overlaps either of this cube's arrays.
    bool holds(const pybind11::array& array) const;

private:
    void requireIdle() const;

    pybind11::array first_;
    pybind11::array second_;
    float* current_ = nullptr;
    float* other_ = nullptr;
    int n_ = 0;
    StencilKernel kernel_;
    long long steps_ = 0;
    bool busy_ = false;  // a call runs without the GIL
};

// The medium's own spherical source on an n*n*n cube, centred on cell n / 2 of each axis as 312 is
// on the medium's 624: (corner, impulses) with impulses[k] the float64 block the run applies on
// frame k, k < steps. ValueError when the block does not fit inside the cube or steps is not
// 0 ... 481 (the source's frames 0-480).
pybind11::tuple sphericalSourceBlocks(int n, int steps);
