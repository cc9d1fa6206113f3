// wave_medium._cube: the update on any cube, the caller's own cube stepped by sweeps, the kernels
// and the thread count. It links only the cube-level medium, so importing it maps none of the
// medium's 1.94 GB.
#include "python/cube_run.h"
#include "python/cube_step.h"
#include "python/run_memory.h"
#include "python/thread_setting.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

namespace py = pybind11;

// The body runs when Python first imports the module and binds C++ functions to Python names. The
// name _cube has to match the extension's file name, because the macro builds the init function
// that Python looks up from it. Including pybind11/stl.h matters here though no line names it: it
// converts None to an empty std::optional, which the kernel argument of Cube needs. The
// py::type_error and py::value_error that the bound functions throw reach the caller as TypeError
// and ValueError.
PYBIND11_MODULE(_cube, module)
{
    module.doc() = "The medium's update on any cube, its kernels and its thread count.";
    // No call guard releases the GIL here, unlike for set_threads: checking the arrays and
    // reporting their faults works on Python objects, so the GIL can be dropped only after that,
    // inside the function.
    module.def("step", &stepArrays, py::arg("current"), py::arg("other"),
               py::arg("kernel") = py::none(),
               R"(Overwrite other with the next time level of a cube, exactly as the medium steps.

Each cell of other inside the outer layer becomes the weighted 27-cell sum of
current around it minus its own old value, summed in double precision and
rounded once to float32; the outer layer is left as it is. The result is bit
for bit the medium's step, on every kernel.

current, other: C-contiguous numpy.float32 arrays of one shape (n, n, n),
    n >= 3, that share no memory; other must be writable. A wrong dtype raises
    TypeError; a wrong shape or memory order, overlapping arrays or a read-only
    other raise ValueError; no cell is written then.
kernel: one of kernels(); None for the programs' choice (WAVE_MEDIUM_KERNEL
    when set, else the widest).

The GIL is released while the cube steps, on threads() threads.)");
    // Each name listed is one that the kernel argument of step() and of Cube takes, so a caller
    // can loop over this list to compare kernels without meeting one that this processor cannot
    // run.
    module.def("kernels", &moduleKernelNames,
               R"(The names of the kernels this processor runs, narrowest first, such as
['portable', 'avx2'].)");
    module.def("threads", &moduleThreadCount,
               R"(The threads that stepping runs on: the count set last with set_threads, else
OMP_NUM_THREADS, else every hardware thread.)");
    // Asked before the run's module is loaded: its 1.94 GB of arrays cannot even be mapped where
    // the address space is short, and the programs' line says more than the loader's.
    module.def("_memory_shortage", &runMemoryShortage);
    // The guard drops the GIL for the whole call, after pybind11 has converted count and before it
    // converts the result. The bound function must therefore touch no Python object unless it
    // takes the GIL back itself. An exception it throws leaves the guard's scope first, so it is
    // turned into a Python error with the GIL held again.
    module.def("set_threads", &setModuleThreadCount, py::arg("count"),
               py::call_guard<py::gil_scoped_release>(),
               R"(Step on count threads from now on: a whole number from 1 on, which the
system can start now; anything else raises ValueError.)");
    // The run's module takes this record over, so that both count the same threads and know
    // the process they ran in.
    module.attr("_thread_record") = py::capsule(&moduleThreadRecord(), THREAD_RECORD_NAME);
    // Returns the pair (corner, blocks) that a source over the first steps frames is described by.
    // Both arguments are C++ ints, so pybind11 itself refuses a float or a number past int with
    // TypeError, before the function's own range checks run.
    module.def("_spherical_blocks", &sphericalSourceBlocks, py::arg("n"), py::arg("steps"));

    // No keep_alive policy is needed for the two arrays, because the C++ object holds a reference
    // to each as a member. The arguments arrive as plain Python objects, so that the class's own
    // checks word the errors and nothing is converted on the way in. When the last Python
    // reference to a cube goes, its destructor takes it off the list of live cubes, and only then
    // can another cube take the same arrays. While advance runs on one thread, current, other,
    // reverse and a second advance raise RuntimeError on another.
    py::class_<PythonCube>(
        module, "Cube",
        R"(Two time levels of a cube of one's own, stepped in place by the medium's sweeps.

Cube(current, other, kernel=None) takes the caller's two arrays without copying
them: C-contiguous, writable numpy.float32 arrays of one shape (n, n, n), n >= 3,
that share no memory with each other or with another live cube's arrays. The
cube keeps them alive; they stay the caller's. current and other name the roles
as the medium's do: each step exchanges the roles, then overwrites other with
the weighted 27-cell sum of current minus other, so that after a step other
holds the newest level and current the one before it. advance(k) gives bit for
bit what k calls of step() give with the roles exchanged before each:

    for _ in range(k):
        current, other = other, current
        wave_medium.step(current, other)

A wrong dtype raises TypeError; a wrong shape or memory order, overlapping or
read-only arrays, arrays another cube steps, or an unknown kernel raise
ValueError. kernel: one of kernels(); None for the programs' choice.
Any number of cubes may live in one process, beside a Run or not.)")
        .def(py::init<const py::object&, const py::object&, const std::optional<std::string>&>(),
             py::arg("current"), py::arg("other"), py::arg("kernel") = py::none())
        .def_property_readonly("current", &PythonCube::current,
                               "The array in the current role now (the older of the two levels).")
        .def_property_readonly("other", &PythonCube::other,
                               "The array in the other role now: the level the last step wrote.")
        .def_property_readonly("steps", &PythonCube::steps,
                               "How many steps advance() has run on this cube.")
        .def_property_readonly("kernel", &PythonCube::kernel, "The kernel the cube steps with.")
        .def("advance", &PythonCube::advance, py::arg("steps"), py::arg("depth") = py::none(),
             py::arg("source") = py::none(), py::arg("probes") = py::none(),
             py::arg("slice_x") = py::none(),
             R"(Run steps steps of the medium's rule on the cube, in place.

depth: time steps per sweep over the cube, 1 (single steps) to 8; None for the
    programs' choice (WAVE_MEDIUM_SWEEP when set, else their default). Every
    depth gives the same bits.
source: a wave_medium.Source, applied before each step that its impulses
    cover (impulses[k] before the step that takes steps from source.start + k
    on by one), added to current and subtracted from other as the medium's
    source is; None for none.
probes: cells (z, y, x) of the cube, in the arrays' index order (plane, row,
    column; x fastest in memory), such as [(8, 8, 8)], read inside the sweeps
    at every step: the call returns them as a (steps, len(probes)) float32
    array whose row t holds current[z, y, x] as the cube's current array held
    it when step t of this call began, before its source (row 0: before this
    call). A cell may be given twice. None for none.
slice_x: a column x of the cube, whose plane the sweeps gather at every step
    as the probes are read: the call returns a (steps, n, n) float32 array,
    [t, z, y] = current[z, y, slice_x] when step t began, before its source.
    None for none.

Returns None; with probes or slice_x their array; with both, the tuple
(probes' array, slices' array).

Faults (a step count below 0, a depth out of range, a source outside the
cube's interior, a probe or slice_x outside 0 to n - 1, a probe that is not
three ints) raise TypeError or ValueError before a cell is written. The GIL is
released while the cube steps; another thread's call on this cube meanwhile
raises RuntimeError. Ctrl+C raises KeyboardInterrupt between calls of a few
sweeps: both arrays then hold whole levels, steps counts the steps run, and no
array is returned (the probes and slices read so far go with the call).)")
        .def("reverse", &PythonCube::reverse,
             "Exchange the roles of the two arrays, as the reverse command does: time runs "
             "backward from here. No cell changes.");
}
