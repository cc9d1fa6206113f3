// wave_medium._run: the run of the process-wide medium, and its iterator over frames. Imported
// on first use of wave_medium.Run, as it holds the medium's two 0.97 GB arrays.
#include "python/frame_iterator.h"
#include "python/python_run.h"
#include "python/thread_setting.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

namespace py = pybind11;

// Registers the Python types Frame, FrameIterator and Run over the process-wide medium. Loading
// first imports wave_medium._cube and adopts its thread record, so both modules work with one
// thread count. Run.frames() plans its range at once and hands the plan, with the Run object
// itself, to a FrameIterator; the medium then moves only as frames are asked for. The iterator and
// Run's own methods step the same medium, so advancing the run between two next() calls breaks the
// iteration under way.
PYBIND11_MODULE(_run, module)
{
    module.doc() = "The process-wide medium's run.";
    // One thread count and one record of the threads' process for _cube and this module: _cube's,
    // whose set_threads sets it.
    const py::capsule record = py::module_::import("wave_medium._cube").attr("_thread_record");
    // Only the address is kept, not a copy, so a count stored through _cube is the one that
    // moduleThreadCount() loads here at its next call. The capsule reference ends with this
    // function while the address stays in use, so the record must live as long as this module can
    // be called. Sharing comes before the classes are registered, so that no bound call can use
    // this module's own record first. When the import of _cube fails, its error ends this import
    // too.
    shareThreadRecord(*record.get_pointer<ThreadRecord>());

    // No constructor is bound, so Python code gets a Frame from an iterator and cannot make one.
    // Each attribute can be read but not assigned, and the state comes from the values stored with
    // the frame, not from the run, which may have moved on. The number and the counter part after
    // 5000: frame 6000 has number 6000 and counter 5000. Two reversals cancel out, so
    // time_direction is 1 again after the second.
    py::class_<YieldedFrame>(
        module, "Frame",
        R"(One frame yielded by Run.frames(): its number and state, and the arrays asked for.)")
        .def_readonly("number", &YieldedFrame::number, "The frame, counted from 0.")
        .def_property_readonly(
            "counter", [](const YieldedFrame& frame) { return frame.drawn.frameCounter; },
            "The frame counter the picture is drawn with (it stops at 5000).")
        .def_property_readonly(
            "source_active", [](const YieldedFrame& frame) { return frame.drawn.sourceActive; },
            "Whether the source is still applied (through frame 480).")
        .def_property_readonly(
            "time_direction",
            [](const YieldedFrame& frame) { return frame.drawn.timeReversed ? -1 : 1; },
            "1 while time runs forward, -1 after an odd number of reversals.")
        .def_readonly("picture", &YieldedFrame::picture,
                      "The frame's picture, (624, 624, 3) uint8, or None when not asked for.")
        .def_readonly("cross_section", &YieldedFrame::crossSection,
                      "The cross-section, (624, 624) float32 [row, column], or None.")
        .def_readonly("axis", &YieldedFrame::axis, "The centre axis, (624,) float32, or None.")
        .def("__repr__", [](const YieldedFrame& frame) {
            // The number is used rather than the counter, which would name every frame past 5000
            // alike.
            return "<wave_medium.Frame " + std::to_string(frame.number) + ">";
        });

    // Registered before Run because pybind11 writes a method's signature when it is bound, and
    // frames() returns this type. __iter__ gives back the same object, so an iterator is good for
    // one pass: a second for loop over it goes on where the first stopped, which is what lets a
    // caller resume after Ctrl+C. One call of sweeps can produce several frames while __next__
    // hands out one, so the run's frame may stand ahead of the frame just yielded.
    py::class_<FrameIterator>(module, "FrameIterator",
                              "The frames of Run.frames(), run by the recorder's calls of sweeps.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &FrameIterator::next,
             R"(The next frame; ValueError when the run was advanced outside this iteration.

After Ctrl+C (KeyboardInterrupt) iterating on yields the frames that follow, none dropped.)");

    // The optional arguments rely on pybind11/stl.h, which turns None into an empty std::optional;
    // a kernel that is no string raises TypeError before the constructor runs. The fields and the
    // slices made from them differ in index order: cross_section()[5, 7] is current_field[7, 5,
    // 312], and axis()[7] is current_field[7, 312, 312], which is also cross_section()[312, 7].
    // The two fields are properties that are evaluated at each access, so a name bound to one
    // before advance() keeps the old array, whatever role that has afterwards.
    py::class_<PythonRun>(module, "Run",
                          R"(The medium's run, from frame 0 as the window program starts it.

There is one run per process, as the medium is process-wide: a new Run()
while one is open and idle closes it first and takes over the medium (running a
notebook's cell again), and raises RuntimeError while it is busy in another
thread. close() (or leaving a with block) ends the run and gives the medium's
memory back; a new Run() starts again from frame 0.

kernel: one of wave_medium.kernels(); None for the programs' choice
    (WAVE_MEDIUM_KERNEL when set, else the widest).
sweep_depth: time steps per pass over the medium, 1 (single steps) to 8; None
    for the recorder's default (WAVE_MEDIUM_SWEEP when set, else 4 with the
    vector kernels and 1 with the portable one). Every depth gives the same bits.

Raises MemoryError with the programs' message when the system is short of
memory for the medium, before any of it is touched.)")
        .def(py::init<const std::optional<std::string>&, std::optional<int>>(),
             py::arg("kernel") = py::none(), py::arg("sweep_depth") = py::none())
        .def("close", &PythonRun::close,
             R"(End the run: the medium's memory goes back to the system, and arrays taken
from current_field or other_field read zeros from then on, until a new run
starts and fills the medium again. Closing twice does nothing.)")
        .def_property_readonly("closed", &PythonRun::closed, "Whether close() was called.")
        .def_property_readonly(
            "busy", &PythonRun::busy,
            R"(Whether another Python thread's call (advance(), an iteration of frames(),
picture()) works on the medium now: meanwhile what reads the medium raises
RuntimeError.)")
        .def("__enter__",
             [](py::object self) {
                 // The value is dropped: frame() is called for its check alone, so that a with
                 // block over a run closed earlier fails on entry and not at the first use inside.
                 self.cast<PythonRun&>().frame();  // a closed run raises
                 return self;
             })
        .def(
            "__exit__",
            [](PythonRun& run, const py::object&, const py::object&, const py::object&) {
                // Nothing is returned, which Python takes as None, so an exception from the with
                // block goes on to the caller after the run is closed. A close() inside the block
                // does no harm, as the second one does nothing.
                run.close();
            },
            "Closes the run.")
        .def_property_readonly(
            "frame", &PythonRun::frame,
            R"(The frame the run is at, counted from 0: the one picture() shows, and whose
source and step advance() runs next.)")
        .def_property_readonly(
            "counter", &PythonRun::counter,
            "The frame counter, as the labels show it: frame, until it stops at 5000.")
        .def_property_readonly("source_active", &PythonRun::sourceActive,
                               "Whether the source is still applied (through frame 480).")
        .def_property_readonly("time_direction", &PythonRun::timeDirection,
                               "1 while time runs forward, -1 after an odd number of reversals.")
        .def_property_readonly("kernel", &PythonRun::kernel, "The kernel the medium steps with.")
        .def_property_readonly("sweep_depth", &PythonRun::sweepDepth,
                               "Time steps per pass over the medium (1 for single steps).")
        .def("advance", &PythonRun::advanceProbed, py::arg("n"), py::arg("keys") = "",
             py::arg("probes") = py::none(), py::arg("progress") = py::none(),
             R"(Run n frames: each frame's source, step, key and count, as the window
program runs them, by single steps or sweeps with the same bits.

keys: the recorder's --keys, such as "r@540,r@560": r pressed during those
    frames, each one of the n frames run. r reverses time from frame 529 on and
    does nothing before; reaching frame 576 reverses time once; the source runs
    through frame 480.
probes: cells (z, y, x) of the medium, current_field's index order (plane,
    row, column; x fastest in memory), such as [(312, 312, 312)], read at every
    frame from the level the picture shows, as its cross-section is gathered, at
    no cost of their own. With probes, advance returns an (n, len(probes))
    float32 array: row t holds the cells at frame frame + t as current_field held
    them when that frame began (row 0: before this call). A cell may be given
    twice; an index outside 0 to 623 raises ValueError before any frame runs.
    Without probes, None.
progress: None shows a progress bar where someone watches (standard error on
    a terminal, or a Jupyter kernel) once the call has run a second, with tqdm
    when it is installed, else a line of text; True shows it wherever standard
    error goes, False never. A callable is called instead, as progress(done,
    total), between calls of sweeps, holding the GIL: done frames of this call
    run so far, of total. What it raises ends the call there, as Ctrl+C does,
    with frame naming the field.

n: a whole number from 0 on; one that would take the run past frame 99999 (the
    last that frames() and the recorder name) raises ValueError.

The GIL is released while the medium steps. Ctrl+C raises KeyboardInterrupt
after the frame or call of sweeps under way; frame then still names the field.)")
        .def_property_readonly(
            "current_field", &PythonRun::currentField,
            R"(The level the picture shows: a read-only (624, 624, 624) float32 view of the
medium's memory, no copy, indexed [z, y, x] as the medium stores it (plane,
row, column; x fastest). The picture shows the plane x = 312: its column z, row y
is current_field[z, y, 312].

A step swaps the roles of the two arrays first, and then overwrites the array
that was current_field with the level after other_field's: other_field's level
becomes the current one. So wave_medium.step(other, current), on copies taken
before the step, gives the level that other_field holds after it.

The view names one of the medium's two arrays, not the role: after advance()
it holds whichever level the steps left there, so ask for current_field again.
After close() it reads zeros.)")
        .def_property_readonly(
            "other_field", &PythonRun::otherField,
            R"(The other level, the one after current_field's (the last step computed it):
a read-only view as current_field is. The next step makes it the current level,
and overwrites the array that is current_field now with the level after it.)")
        .def("picture", &PythonRun::picture,
             R"(The picture of the current frame as a (624, 624, 3) uint8 array [row, column,
red/green/blue]: pixel for pixel the recorder's PNG of this frame, labels included.)")
        .def("cross_section", &PythonRun::crossSection,
             R"(The cross-section that the picture colours, (624, 624) float32 [row, column]:
current_field[column, row, 312] (the picture's column is z, its row y), a copy.)")
        .def("axis", &PythonRun::axis,
             R"(The centre axis that the amplitude curve plots, (624,) float32:
axis()[z] = current_field[z, 312, 312], a copy.)")
        .def(
            "frames",
            [](py::object self, const std::string& frames, const std::string& keys, bool picture,
               bool crossSection, bool axis) {
                PythonRun& run = self.cast<PythonRun&>();
                // Planning here makes a bad range or key list raise when frames() is called, not
                // at the first next(). With the run at frame 100, "50-60" raises ValueError and
                // "100-110" is taken. The three flags are all bool and go in by position, so their
                // order must stay that of FrameArrays' members; a swap would still compile.
                PythonRun::FramePlan plan =
                    run.planFrames(frames, keys, FrameArrays{picture, crossSection, axis});
                // The iterator is given the Python object, not the C++ reference, so that it can
                // keep the run alive when the caller holds no name for it, as in a loop over
                // Run().frames("0-9"). No frame has been stepped at this point.
                return FrameIterator(self, std::move(plan));
            },
            py::arg("frames"), py::arg("keys") = "", py::arg("picture") = true,
            py::arg("cross_section") = false, py::arg("axis") = false,
            R"(Iterate over frames as the recorder writes them: frames is its --frames,
"FIRST-LAST" or "FIRST-LAST:STEP", from the run's frame on, and keys its --keys
(before LAST). Yields a Frame for each frame of the range, with the arrays asked
for, while the medium advances by the recorder's calls of sweeps. When the
iteration ends the run is at frame LAST (the last yielded).

Ctrl+C raises KeyboardInterrupt after the call of sweeps under way; the run's
frame then names its field, and iterating on yields the frames that follow,
none dropped.)")
        .def("__repr__", [](const PythonRun& run) {
            // closed() is asked first because frame() raises on a closed run, and printing one
            // must still work.
            return std::string("<wave_medium.Run ") +
                   (run.closed() ? "closed" : "at frame " + std::to_string(run.frame())) + ">";
        });
}
