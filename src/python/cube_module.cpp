// wave_medium._cube: the update on any cube, the kernels and the thread count. It links only
// the cube-level medium, so importing it maps none of the medium's 1.94 GB.
#include "python/cube_step.h"
#include "python/run_memory.h"
#include "python/thread_setting.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

namespace py = pybind11;

PYBIND11_MODULE(_cube, module)
{
    module.doc() = "The medium's update on any cube, its kernels and its thread count.";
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
    module.def("kernels", &moduleKernelNames,
               R"(The names of the kernels this processor runs, narrowest first, such as
['portable', 'avx2'].)");
    module.def("threads", &moduleThreadCount,
               R"(The threads that stepping runs on: the count set last with set_threads, else
OMP_NUM_THREADS, else every hardware thread.)");
    // Asked before the run's module is loaded: its 1.94 GB of arrays cannot even be mapped where
    // the address space is short, and the programs' line says more than the loader's.
    module.def("_memory_shortage", &runMemoryShortage);
    module.def("set_threads", &setModuleThreadCount, py::arg("count"),
               py::call_guard<py::gil_scoped_release>(),
               R"(Step on count threads from now on: a whole number from 1 on, which the
system can start now; anything else raises ValueError.)");
    // The run's module takes this record over, so that both count the same threads and know
    // the process they ran in.
    module.attr("_thread_record") = py::capsule(&moduleThreadRecord(), THREAD_RECORD_NAME);
}
