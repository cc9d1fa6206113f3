// The Python module's run of the process-wide medium.
#include "python/python_run.h"

#include "app/frame_start.h"
#include "app/kernel_choice.h"
#include "app/sweep_call.h"
#include "app/sweep_depth_choice.h"
#include "medium/gathered_slice.h"
#include "medium/kernel_catalogue.h"
#include "medium/medium.h"
#include "python/cube_step.h"
#include "python/run_memory.h"
#include "python/thread_setting.h"
#include "record/frame_pixels.h"
#include "view/font_file.h"
#include "view/profile_curves.h"
#include "view/surface.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace py = pybind11;

namespace {

// The run open in this process, if any: the medium is process-wide.
PythonRun* openRun = nullptr;

// The frame's surface, mark surface and labels, made by the first run and kept for the process,
// as the programs keep theirs.
struct FrameParts {
    SDL_Surface* screen = nullptr;
    FrameArt art;
};
FrameParts* frameParts = nullptr;

// The labels' font: the copy in the module's own folder (the build's), then Debian's font, which
// the package depends on. Not the working directory: what a library draws must not depend on
// where its caller happens to stand.
std::vector<std::string> moduleFontCandidates()
{
    std::vector<std::string> candidates;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleFontCandidates), &info) != 0 &&
        info.dli_fname != nullptr) {
        const std::string library = info.dli_fname;
        const std::size_t slash = library.rfind('/');
        if (slash != std::string::npos) {
            candidates.push_back(library.substr(0, slash + 1) + FONT_FILE_NAME);
        }
    }
    candidates.emplace_back(WAVE_SYSTEM_FONT);
    return candidates;
}

[[noreturn]] void raise(PyObject* type, const std::string& message)
{
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

void startFrameParts()
{
    if (frameParts != nullptr) {
        return;
    }
    auto parts = std::make_unique<FrameParts>();
    if (const std::optional<StartFailure> failure = startTextLibrary()) {
        raise(PyExc_RuntimeError, failure->what + ": " + failure->why);
    }
    parts->screen = createFrameSurface();
    if (parts->screen == nullptr) {
        raise(PyExc_RuntimeError,
              std::string("cannot create the frame surface: ") + SDL_GetError());
    }
    if (const std::optional<StartFailure> failure =
            makeFrameArt(parts->art, moduleFontCandidates())) {
        raise(PyExc_RuntimeError, failure->what + ": " + failure->why);
    }
    frameParts = parts.release();
}

// A read-only NumPy array over cells of the medium, sharing its memory: a view of a read-only
// memoryview, so that NumPy refuses to make it writable.
py::array fieldView(const Field& field)
{
    const py::ssize_t side = MEDIUM_SIZE;
    const py::ssize_t cell = sizeof(float);
    const py::memoryview view = py::memoryview::from_buffer(
        &field[0][0][0], {side, side, side}, {side * side * cell, side * cell, cell});
    return py::module_::import("numpy").attr("asarray")(view);
}

// Raises KeyboardInterrupt (or what a signal's handler raised) once Ctrl+C has come.
void checkSignals()
{
    if (PyErr_CheckSignals() != 0) {
        throw py::error_already_set();
    }
}

// The cross-section as the picture shows it, [row][column], from a slice gathered as a sweep
// gathers it ([column][row]).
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

// An array of a frame that a call has run, made again where Ctrl+C interrupted Python code that
// making it ran (NumPy's, the first time): the frame must not be lost, so interrupted is set and
// Ctrl+C is raised again once the call's frames are kept.
template <class Make>
py::object madeDespiteCtrlC(bool& interrupted, const Make& make)
{
    for (;;) {
        try {
            return make();
        } catch (py::error_already_set& error) {
            if (!error.matches(PyExc_KeyboardInterrupt)) {
                throw;
            }
            interrupted = true;
        }
    }
}

constexpr const char* BUSY_MESSAGE = "the run is busy in another thread";

// Marks the run busy while a call runs without the GIL, so that another Python thread cannot
// start a second call on the same medium meanwhile.
class BusyRun {
public:
    explicit BusyRun(bool& busy) : busy_(busy)
    {
        if (busy_) {
            raise(PyExc_RuntimeError, BUSY_MESSAGE);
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
    kernel_ = moduleKernel(kernel);
    std::string error;
    const std::string depthText = sweepDepth ? std::to_string(*sweepDepth) : "";
    const std::optional<int> depth =
        sweepDepth ? chooseSweepDepth(depthText.c_str(), kernel_, error, "sweep_depth")
                   : chooseSweepDepth(std::getenv(SWEEP_VARIABLE), kernel_, error);
    if (!depth) {
        raise(PyExc_ValueError, error);
    }
    depth_ = *depth;
    // The medium is process-wide: a new run takes over from an idle open one (a notebook's cell
    // run again), which is closed first, so that its memory counts as free in the check.
    if (openRun != nullptr) {
        if (openRun->busy_) {
            raise(PyExc_RuntimeError,
                  "a run is open in this process and busy in another thread's call, and the "
                  "medium is process-wide: let that call end (or interrupt it) first");
        }
        PythonRun* idle = openRun;
        idle->close();
        idle->takenOver_ = true;
    }
    if (const std::string shortage = runMemoryShortage(); !shortage.empty()) {
        raise(PyExc_MemoryError, shortage);
    }
    startFrameParts();
    openRun = this;
    useStencilKernel(kernel_);
    py::gil_scoped_release unlocked;
    ModuleThreads threads;
    initMedium();
}

PythonRun::~PythonRun()
{
    if (!closed_ && openRun == this) {
        openRun = nullptr;
        releaseMedium();
    }
}

void PythonRun::close()
{
    if (closed_) {
        return;
    }
    if (busy_) {
        raise(PyExc_RuntimeError, BUSY_MESSAGE);
    }
    closed_ = true;
    openRun = nullptr;
    releaseMedium();
}

void PythonRun::requireOpen() const
{
    if (closed_) {
        raise(PyExc_ValueError, takenOver_ ? "the run is closed: a later Run() took over the "
                                             "process's medium"
                                           : "the run is closed");
    }
}

void PythonRun::requireIdle() const
{
    requireOpen();
    if (busy_) {
        raise(PyExc_RuntimeError, BUSY_MESSAGE);
    }
}

int PythonRun::frame() const
{
    requireOpen();
    return frame_;
}

int PythonRun::counter() const
{
    requireOpen();
    return state_.frameCounter;
}

bool PythonRun::sourceActive() const
{
    requireOpen();
    return state_.sourceActive;
}

int PythonRun::timeDirection() const
{
    requireOpen();
    return timeDirection_;
}

std::string PythonRun::kernel() const
{
    requireOpen();
    return stencilKernelName(kernel_);
}

int PythonRun::sweepDepth() const
{
    requireOpen();
    return depth_;
}

std::vector<KeyPress> PythonRun::parseKeys(const std::string& keys, int first, int last) const
{
    std::vector<KeyPress> parsed;
    std::string error;
    if (!keys.empty() && !parseKeyScript(keys, parsed, error, "keys=")) {
        raise(PyExc_ValueError, error);
    }
    for (const KeyPress& key : parsed) {
        if (key.frame < first || key.frame > last) {
            raise(PyExc_ValueError,
                  "keys='" + keys + "': r@" + std::to_string(key.frame) +
                      (first > last ? " is on no frame that this call runs"
                                    : " is not among the frames this call runs, " +
                                          std::to_string(first) + " to " + std::to_string(last)));
        }
    }
    return parsed;
}

void PythonRun::runCall(const SweepCall& call,
                        const std::function<float*(const CallFrame& frame)>& gatherInto,
                        const ProbeCells* probes,
                        const std::function<float*(const CallFrame& frame)>& probeInto)
{
    {
        BusyRun busy(busy_);
        py::gil_scoped_release unlocked;
        ModuleThreads threads;
        sweepPlannedCall(call, depth_, gatherInto, probes, probeInto);
    }
    for (const CallFrame& frame : call.frames) {
        if (frame.effects.reversed) {
            timeDirection_ = -timeDirection_;
        }
    }
    state_ = call.after;
    frame_ += static_cast<int>(call.frames.size());
}

int PythonRun::frameCount(const py::object& count) const
{
    const auto whole = py::reinterpret_steal<py::object>(PyNumber_Index(count.ptr()));
    if (!whole) {
        PyErr_Clear();
        raise(PyExc_TypeError,
              "n=" + std::string(py::repr(count)) + ": give a whole number of frames");
    }
    int overflow = 0;
    const long long asked = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
    const std::string text = py::str(whole);
    if (overflow < 0 || (overflow == 0 && asked < 0)) {
        raise(PyExc_ValueError, "n=" + text + ": give a frame count from 0 on");
    }
    if (overflow > 0 || asked > RUN_FRAME_LIMIT - frame_) {
        raise(PyExc_ValueError, "n=" + text + ": the run is at frame " + std::to_string(frame_) +
                                    ", and a run ends by frame " + std::to_string(RUN_FRAME_LIMIT) +
                                    " at the latest");
    }
    return static_cast<int>(asked);
}

void PythonRun::advance(int count, const std::string& keys, const ProbeCells* probes, float* probed,
                        const AdvanceProgress& progress)
{
    requireIdle();
    const int last = frame_ + count - 1;
    const std::vector<KeyPress> pressed = parseKeys(keys, frame_, last);
    const auto scripted = [&pressed](int frame) { return scriptedCommand(pressed, frame); };
    const int first = frame_;
    const auto probeInto = [&](const CallFrame& frame) -> float* {
        return probed + static_cast<std::size_t>(frame.frame - first) * probes->size();
    };
    while (frame_ <= last) {
        const SweepCall call = planSweepCall(
            state_, frame_, last, depth_, [](int) { return false; }, scripted);
        runCall(
            call, [](const CallFrame&) -> float* { return nullptr; }, probes,
            probed != nullptr ? std::function<float*(const CallFrame&)>(probeInto) : nullptr);
        if (progress) {
            const int reached = frame_;
            progress(frame_ - first, count);
            // What the callback may do with the run must not move it under this call, whose
            // probes are laid out from its first frame.
            if (closed_ || frame_ != reached) {
                raise(PyExc_RuntimeError,
                      "advance()'s progress callback " +
                          std::string(closed_ ? "closed the run" : "advanced the run") +
                          ", so the call ended at frame " + std::to_string(reached));
            }
        }
        checkSignals();
    }
}

py::object PythonRun::advanceProbed(const py::object& asked, const std::string& keys,
                                    const std::optional<std::vector<std::array<int, 3>>>& probes,
                                    const py::object& progress)
{
    requireIdle();
    const int count = frameCount(asked);
    if (!progress.is_none() && PyCallable_Check(progress.ptr()) == 0) {
        raise(PyExc_TypeError, "progress=" + std::string(py::repr(progress)) +
                                   ": give a callable of (frames done, frames in all), True, "
                                   "False or None");
    }
    AdvanceProgress report;
    if (!progress.is_none()) {
        report = [&progress](int done, int total) { progress(done, total); };
    }
    if (!probes) {
        advance(count, keys, nullptr, nullptr, report);
        return py::none();
    }
    std::vector<ProbeCell> cells;
    for (std::size_t k = 0; k < probes->size(); ++k) {
        const std::array<int, 3>& cell = (*probes)[k];
        if (std::any_of(cell.begin(), cell.end(),
                        [](int index) { return index < 0 || index >= MEDIUM_SIZE; })) {
            raise(PyExc_ValueError, "probes[" + std::to_string(k) + "] = (" +
                                        std::to_string(cell[0]) + ", " + std::to_string(cell[1]) +
                                        ", " + std::to_string(cell[2]) +
                                        ") lies outside the medium, whose indices are 0 to " +
                                        std::to_string(MEDIUM_SIZE - 1));
        }
        cells.push_back({cell[0], cell[1], cell[2]});
    }
    const ProbeCells probed(MEDIUM_SIZE, std::move(cells));
    py::array_t<float> values(
        {static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(probed.size())});
    advance(count, keys, probed.size() > 0 ? &probed : nullptr,
            probed.size() > 0 ? values.mutable_data() : nullptr, report);
    return values;
}

py::array PythonRun::currentField() const
{
    requireIdle();
    return fieldView(*::currentField);
}

py::array PythonRun::otherField() const
{
    requireIdle();
    return fieldView(*::otherField);
}

py::array PythonRun::drawnPicture(const std::function<void()>& draw)
{
    py::array_t<std::uint8_t> rgb({MEDIUM_SIZE, MEDIUM_SIZE, 3});
    std::uint8_t* out = rgb.mutable_data();
    {
        BusyRun busy(busy_);
        py::gil_scoped_release unlocked;
        ModuleThreads threads;
        draw();
        surfaceToRgb(frameParts->screen, out);
    }
    return rgb;
}

py::array PythonRun::picture()
{
    requireOpen();
    return drawnPicture([this] {
        drawFrame(frameParts->screen, frameParts->art.markSurface, frameParts->art.labels, state_);
    });
}

py::array PythonRun::crossSection() const
{
    requireIdle();
    std::vector<float> cells(static_cast<std::size_t>(PLANE_CELLS));
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        gatherSliceRows(&(*::currentField)[0][0][0], MEDIUM_SIZE, MEDIUM_CENTER, x, 0, MEDIUM_SIZE,
                        cells.data());
    }
    return crossSectionOf(cells.data());
}

py::array PythonRun::axis() const
{
    requireIdle();
    return axisArray(centreAxis());
}

PythonRun::FramePlan PythonRun::planFrames(const std::string& frames, const std::string& keys,
                                           const FrameArrays& arrays) const
{
    requireOpen();
    FramePlan plan;
    plan.arrays = arrays;
    std::string error;
    if (!parseFrameRange(frames, plan.range, error, "frames ")) {
        raise(PyExc_ValueError, error);
    }
    if (plan.range.first < frame_) {
        raise(PyExc_ValueError, "frames='" + frames + "': the run is at frame " +
                                    std::to_string(frame_) + " already, past frame " +
                                    std::to_string(plan.range.first));
    }
    plan.keys = parseKeys(keys, frame_, plan.range.last - 1);
    return plan;
}

std::vector<YieldedFrame> PythonRun::nextFrames(const FramePlan& plan, bool& lastYielded)
{
    requireOpen();
    std::vector<YieldedFrame> yielded;
    const auto stateNow = [this](YieldedFrame& frame) {
        frame.number = frame_;
        frame.counter = state_.frameCounter;
        frame.sourceActive = state_.sourceActive;
        frame.timeDirection = timeDirection_;
    };
    if (frame_ >= plan.range.last) {
        if (lastYielded) {
            return yielded;
        }
        YieldedFrame frame;
        stateNow(frame);
        if (plan.arrays.picture) {
            frame.picture = picture();
        }
        if (plan.arrays.crossSection) {
            frame.crossSection = crossSection();
        }
        if (plan.arrays.axis) {
            frame.axis = axis();
        }
        yielded.push_back(std::move(frame));
        lastYielded = true;  // only once it is made: an error or Ctrl+C before leaves it to come
        return yielded;
    }
    const FrameRange& range = plan.range;
    const auto shown = [&range](int frame) { return inFrameRange(range, frame); };
    const auto scripted = [&plan](int frame) { return scriptedCommand(plan.keys, frame); };
    const SweepCall call = planSweepCall(state_, frame_, range.last - 1, depth_, shown, scripted);
    std::vector<std::vector<float>> slices;
    slices.reserve(call.frames.size());
    int direction = timeDirection_;
    for (const CallFrame& frame : call.frames) {
        if (frame.shown) {
            YieldedFrame out;
            out.number = frame.frame;
            out.counter = frame.drawn.frameCounter;
            out.sourceActive = frame.drawn.sourceActive;
            out.timeDirection = direction;
            yielded.push_back(std::move(out));
        }
        if (frame.effects.reversed) {
            direction = -direction;
        }
    }
    runCall(call, [&slices](const CallFrame& frame) -> float* {
        if (!frame.shown) {
            return nullptr;
        }
        slices.emplace_back(static_cast<std::size_t>(PLANE_CELLS));
        return slices.back().data();
    });
    std::size_t next = 0;
    bool interrupted = false;
    for (const CallFrame& frame : call.frames) {
        if (!frame.shown) {
            continue;
        }
        YieldedFrame& out = yielded[next];
        const GatheredSlice cells = slices[next].data();
        if (plan.arrays.picture) {
            out.picture = madeDespiteCtrlC(interrupted, [this, &frame, cells] {
                return drawnPicture([&frame, cells] {
                    drawGatheredFrame(frameParts->screen, frameParts->art.markSurface,
                                      frameParts->art.labels, frame.drawn, cells);
                });
            });
        }
        if (plan.arrays.crossSection) {
            out.crossSection =
                madeDespiteCtrlC(interrupted, [cells] { return crossSectionOf(cells); });
        }
        if (plan.arrays.axis) {
            out.axis =
                madeDespiteCtrlC(interrupted, [cells] { return axisArray(centreAxisOf(cells)); });
        }
        ++next;
    }
    if (interrupted) {
        PyErr_SetInterrupt();  // for the caller, once it keeps the frames
    }
    return yielded;
}
