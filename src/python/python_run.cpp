// The Python module's run of the process-wide medium.
#include "python/python_run.h"

#include "app/kernel_choice.h"
#include "app/sweep_call.h"
#include "app/sweep_depth_choice.h"
#include "medium/gathered_slice.h"
#include "medium/kernel_catalogue.h"
#include "medium/medium.h"
#include "python/cube_step.h"
#include "python/frame_surfaces.h"
#include "python/python_error.h"
#include "python/run_arrays.h"
#include "python/run_memory.h"
#include "python/thread_setting.h"
#include "record/frame_pixels.h"
#include "view/profile_curves.h"

#include <algorithm>
#include <cstdlib>

namespace py = pybind11;

namespace {

// The run open in this process, if any: the medium is process-wide.
PythonRun* openRun = nullptr;

constexpr const char* BUSY_MESSAGE = "the run is busy in another thread";

// Marks the run busy while a call runs without the GIL, so that another Python thread cannot
// start a second call on the same medium meanwhile.
class BusyRun {
public:
    // Construct this with the GIL held and before the gil_scoped_release of the same scope. The
    // GIL makes the test and the set one step as other Python threads see it, and the reverse
    // order of destruction clears the flag only after the GIL is back.
    explicit BusyRun(bool& busy) : busy_(busy)
    {
        // A throw here leaves the constructor unfinished, so the destructor does not run and the
        // flag of the call already at work stays set.
        if (busy_) {
            throwPythonError(PyExc_RuntimeError, BUSY_MESSAGE);
        }
        busy_ = true;
    }
    ~BusyRun() { busy_ = false; }
    BusyRun(const BusyRun&) = delete;
    BusyRun& operator=(const BusyRun&) = delete;

private:
    bool& busy_;
};

}  // namespace

PythonRun::PythonRun(const std::optional<std::string>& kernel, std::optional<int> sweepDepth)
{
    // First: a forked child holds its parent's open run, and its threads would never answer.
    requireThreadsOfThisProcess();
    // Kernel and depth are settled before the open run is touched, so a bad argument raises
    // ValueError and leaves that run usable. The depth check takes kernel_, so the kernel must
    // come first.
    kernel_ = moduleKernel(kernel);
    std::string error;
    // A named string, so that the characters behind c_str() outlive the call below. Passing the
    // number as text sends the argument through the same parser as the environment variable.
    const std::string depthText = sweepDepth ? std::to_string(*sweepDepth) : "";
    const std::optional<int> depth =
        sweepDepth ? chooseSweepDepth(depthText.c_str(), kernel_, error, "sweep_depth")
                   : chooseSweepDepth(std::getenv(SWEEP_VARIABLE), kernel_, error);
    if (!depth) {
        throwPythonError(PyExc_ValueError, error);
    }
    // The callback captures this, which stays valid because a run can be neither copied nor moved.
    // It is entered with the GIL held, marks the run busy, and lets go of the GIL only for the
    // sweeps themselves.
    planned_ =
        PlannedRun(*depth, [this](const SweepCall& call, int callDepth, const CellsInto& gatherInto,
                                  const ProbeCells* probes, const CellsInto& probeInto) {
            BusyRun busy(busy_);
            py::gil_scoped_release unlocked;
            ModuleThreads threads;
            sweepPlannedCall(call, callDepth, gatherInto, probes, probeInto);
        });
    // The medium is process-wide: a new run takes over from an idle open one (a notebook's cell
    // run again), which is closed first, so that its memory counts as free in the check.
    if (openRun != nullptr) {
        if (openRun->busy_) {
            throwPythonError(
                PyExc_RuntimeError,
                "a run is open in this process and busy in another thread's call, and the "
                "medium is process-wide: let that call end (or interrupt it) first");
        }
        // The pointer is kept because close() sets openRun to null. takenOver_ then makes the old
        // object's later errors say that another Run() replaced it, not just that it is closed.
        PythonRun* idle = openRun;
        idle->close();
        idle->takenOver_ = true;
    }
    if (const std::string shortage = runMemoryShortage(); !shortage.empty()) {
        throwPythonError(PyExc_MemoryError, shortage);
    }
    // Called before openRun is set, because it can raise: the destructor does not run for a
    // constructor that throws, and openRun would be left pointing at a dead object.
    moduleFrameSurfaces();
    openRun = this;
    useStencilKernel(kernel_);
    py::gil_scoped_release unlocked;
    ModuleThreads threads;
    initMedium();
}

PythonRun::~PythonRun()
{
    // Only the registered run may release the process-wide medium. A run that was closed or taken
    // over has closed_ set, so destroying it later leaves the newer run's medium alone.
    if (!closed_ && openRun == this) {
        openRun = nullptr;
        releaseMedium();
    }
}

void PythonRun::close()
{
    // Tested before busy_, so a second close() returns quietly. A busy run is refused because its
    // sweeps are using the memory that releaseMedium() gives back.
    if (closed_) {
        return;
    }
    if (busy_) {
        throwPythonError(PyExc_RuntimeError, BUSY_MESSAGE);
    }
    closed_ = true;
    openRun = nullptr;
    releaseMedium();
}

void PythonRun::requireOpen() const
{
    if (closed_) {
        throwPythonError(PyExc_ValueError, takenOver_
                                               ? "the run is closed: a later Run() took over the "
                                                 "process's medium"
                                               : "the run is closed");
    }
}

void PythonRun::requireIdle() const
{
    // Closed is tested before busy, so a closed run raises ValueError and an open one at work in
    // another thread raises RuntimeError.
    requireOpen();
    if (busy_) {
        throwPythonError(PyExc_RuntimeError, BUSY_MESSAGE);
    }
}

int PythonRun::frame() const
{
    requireOpen();
    return planned_.frame();
}

int PythonRun::counter() const
{
    requireOpen();
    return planned_.state().frameCounter;
}

bool PythonRun::sourceActive() const
{
    requireOpen();
    return planned_.state().sourceActive;
}

int PythonRun::timeDirection() const
{
    requireOpen();
    return planned_.state().timeReversed ? -1 : 1;
}

std::string PythonRun::kernel() const
{
    requireOpen();
    return stencilKernelName(kernel_);
}

int PythonRun::sweepDepth() const
{
    requireOpen();
    return planned_.depth();
}

// Parses the script and refuses a key outside first to last, both included. With no frames to run,
// last is first - 1, so at frame 10 the range is 10 to 9 and any key is refused with the shorter
// message. An empty script yields no keys.
std::vector<KeyPress> PythonRun::parseKeys(const std::string& keys, int first, int last) const
{
    std::vector<KeyPress> parsed;
    std::string error;
    if (!keys.empty() && !parseKeyScript(keys, parsed, error, "keys=")) {
        throwPythonError(PyExc_ValueError, error);
    }
    for (const KeyPress& key : parsed) {
        if (key.frame < first || key.frame > last) {
            throwPythonError(
                PyExc_ValueError,
                "keys='" + keys + "': r@" + std::to_string(key.frame) +
                    (first > last ? " is on no frame that this call runs"
                                  : " is not among the frames this call runs, " +
                                        std::to_string(first) + " to " + std::to_string(last)));
        }
    }
    return parsed;
}

int PythonRun::frameCount(const py::object& count) const
{
    // PyNumber_Index returns a new reference, which the steal takes over, or null with a Python
    // error set. That error is cleared so that the TypeError naming n replaces it.
    const auto whole = py::reinterpret_steal<py::object>(PyNumber_Index(count.ptr()));
    if (!whole) {
        PyErr_Clear();
        throwPythonError(PyExc_TypeError,
                         "n=" + std::string(py::repr(count)) + ": give a whole number of frames");
    }
    // On overflow the call returns -1 and puts the sign in overflow, so overflow has to be read
    // before asked. For 2**70 it is 1 with asked at -1: testing asked alone would report a huge
    // count as a negative one.
    int overflow = 0;
    const long long asked = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
    const std::string text = py::str(whole);
    if (overflow < 0 || (overflow == 0 && asked < 0)) {
        throwPythonError(PyExc_ValueError, "n=" + text + ": give a frame count from 0 on");
    }
    const int frame = planned_.frame();
    // Subtracting the frame from the limit avoids asked + frame, which could overflow for a count
    // near the top of long long. What passes is at most RUN_FRAME_LIMIT, so the cast to int below
    // loses nothing.
    if (overflow > 0 || asked > RUN_FRAME_LIMIT - frame) {
        throwPythonError(PyExc_ValueError, "n=" + text + ": the run is at frame " +
                                               std::to_string(frame) +
                                               ", and a run ends by frame " +
                                               std::to_string(RUN_FRAME_LIMIT) + " at the latest");
    }
    return static_cast<int>(asked);
}

// Runs the frames in as many planned calls as it takes, with the GIL back between them for the
// callback and the signal check. From frame 540 a count of 30 gives last = 569; a count of 0 gives
// last = first - 1, so the loop is skipped. The keys are checked before anything is stepped.
void PythonRun::advance(int count, const std::string& keys, const ProbeCells* probes, float* probed,
                        const AdvanceProgress& progress)
{
    requireIdle();
    const int first = planned_.frame();
    const int last = first + count - 1;
    const std::vector<KeyPress> pressed = parseKeys(keys, first, last);
    const auto scripted = [&pressed](int frame) { return scriptedCommand(pressed, frame); };
    // Finds the row of a frame in the caller's buffer, counted from this call's first frame: with
    // first = 540 and 3 probes, frame 545 starts at value 15. It dereferences probes, so it is
    // handed on only when probed is set, and both must be given together.
    const auto probeInto = [&](const CallFrame& frame) -> float* {
        return probed + static_cast<std::size_t>(frame.frame - first) * probes->size();
    };
    while (planned_.frame() <= last) {
        // Each pass plans one call no further than last and then runs it. The loop relies on
        // planned_.frame() moving forward with each run.
        planned_.plan(
            last, [](int) { return false; }, scripted);
        planned_.run({}, probes, probed != nullptr ? CellsInto(probeInto) : nullptr);
        // The run is no longer marked busy here, so the callback may call its methods, close() and
        // advance() included. That is why its frame is noted first and compared afterwards.
        if (progress) {
            const int reached = planned_.frame();
            progress(reached - first, count);
            // What the callback may do with the run must not move it under this call, whose
            // probes are laid out from its first frame.
            if (closed_ || planned_.frame() != reached) {
                throwPythonError(PyExc_RuntimeError,
                                 "advance()'s progress callback " +
                                     std::string(closed_ ? "closed the run" : "advanced the run") +
                                     ", so the call ended at frame " + std::to_string(reached));
            }
        }
        // Comes after the callback, so the last finished call has been reported when Ctrl+C ends
        // this one. The frames already run stay run.
        checkSignals();
    }
}

py::object PythonRun::advanceProbed(const py::object& asked, const std::string& keys,
                                    const std::optional<std::vector<std::array<int, 3>>>& probes,
                                    const py::object& progress)
{
    // Checked before the count, because frameCount() measures it against the run's present frame.
    requireIdle();
    const int count = frameCount(asked);
    if (!progress.is_none() && PyCallable_Check(progress.ptr()) == 0) {
        throwPythonError(PyExc_TypeError,
                         "progress=" + std::string(py::repr(progress)) +
                             ": give a callable of (frames done, frames in all), True, "
                             "False or None");
    }
    // Left empty when progress is None, which advance() tests before calling. Otherwise it refers
    // to the caller's object by reference, which is enough because report does not outlive this
    // call.
    AdvanceProgress report;
    if (!progress.is_none()) {
        report = [&progress](int done, int total) { progress(done, total); };
    }
    if (!probes) {
        advance(count, keys, nullptr, nullptr, report);
        return py::none();
    }
    // All cells are checked before the first step, and the first bad one is named by its place in
    // the list, so a refused call leaves the run at its frame.
    std::vector<ProbeCell> cells;
    for (std::size_t k = 0; k < probes->size(); ++k) {
        const std::array<int, 3>& cell = (*probes)[k];
        if (std::any_of(cell.begin(), cell.end(),
                        [](int index) { return index < 0 || index >= MEDIUM_SIZE; })) {
            throwPythonError(PyExc_ValueError,
                             "probes[" + std::to_string(k) + "] = (" + std::to_string(cell[0]) +
                                 ", " + std::to_string(cell[1]) + ", " + std::to_string(cell[2]) +
                                 ") lies outside the medium, whose indices are 0 to " +
                                 std::to_string(MEDIUM_SIZE - 1));
        }
        cells.push_back({cell[0], cell[1], cell[2]});
    }
    const ProbeCells probed(MEDIUM_SIZE, std::move(cells));
    // One row for each frame and one column for each probe: 30 frames and 3 probes give (30, 3).
    // It is allocated here, under the GIL, and the sweeps then write through its plain pointer. If
    // advance() raises, the array is dropped with the values read so far.
    py::array_t<float> values(
        {static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(probed.size())});
    // An empty list of probes still runs the frames and returns an array of shape (count, 0); null
    // pointers are passed because there is nothing to read.
    advance(count, keys, probed.size() > 0 ? &probed : nullptr,
            probed.size() > 0 ? values.mutable_data() : nullptr, report);
    return values;
}

py::array PythonRun::currentField() const
{
    requireIdle();
    // The :: is required: inside the class the bare name means this method, not the medium's
    // level.
    return fieldView(*::currentField);
}

py::array PythonRun::otherField() const
{
    requireIdle();
    return fieldView(*::otherField);
}

// The array and the surfaces are obtained first, while the GIL is held, since making either can
// raise. draw then runs without the GIL and must not touch Python objects.
py::array PythonRun::drawnPicture(const std::function<void(const FrameSurfaces& parts)>& draw)
{
    py::array_t<std::uint8_t> rgb({MEDIUM_SIZE, MEDIUM_SIZE, 3});
    std::uint8_t* out = rgb.mutable_data();
    const FrameSurfaces& parts = moduleFrameSurfaces();
    {
        // Drawing and copying share one busy span, so no other call on this run can step the
        // medium or redraw the surface between them. The block ends before the return, which needs
        // the GIL back.
        BusyRun busy(busy_);
        py::gil_scoped_release unlocked;
        ModuleThreads threads;
        draw(parts);
        surfaceToRgb(parts.screen, out, RgbThreads::medium);
    }
    return rgb;
}

py::array PythonRun::picture()
{
    requireOpen();
    // A copy of the state, taken under the GIL, that the drawing reads once the GIL is released.
    // requireOpen() is enough above, because drawnPicture() itself refuses a busy run.
    const RunState state = planned_.state();
    return drawnPicture([&state](const FrameSurfaces& parts) {
        drawFrame(parts.screen, parts.art.markSurface, parts.art.labels, state);
    });
}

py::array PythonRun::crossSection() const
{
    requireIdle();
    std::vector<float> cells(static_cast<std::size_t>(PLANE_CELLS));
    // Gathers the slice at MEDIUM_CENTER one x at a time into the plane's buffer, over the full
    // range of rows. The GIL is held during the loop, so no other Python thread can start a sweep
    // meanwhile.
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        gatherSliceRows(&(*::currentField)[0][0][0], MEDIUM_SIZE, MEDIUM_CENTER, x, 0, MEDIUM_SIZE,
                        cells.data());
    }
    return crossSectionOf(cells);
}

py::array PythonRun::axis() const
{
    // The axis is read straight from the medium, so a run that is closed or being swept has to be
    // refused first.
    requireIdle();
    return axisArray(centreAxis());
}
