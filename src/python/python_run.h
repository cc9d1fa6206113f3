// The Python module's run: the process-wide medium from frame 0, advanced by frames with the
// recorder's keys and sweeps, its two levels as read-only NumPy views, and its frame's picture,
// cross-section and centre axis as arrays.
#pragma once

#include "app/commands.h"
#include "app/frame_loop.h"
#include "app/planned_run.h"
#include "medium/probe_cells.h"
#include "medium/stencil_kernel.h"
#include "python/frame_surfaces.h"
#include "record/record_options.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What one frame of frames() yields: its number and the state it is drawn with, and the arrays
// asked for (None for the others).
struct YieldedFrame {
    int number = 0;
    RunState drawn;
    pybind11::object picture = pybind11::none();
    pybind11::object crossSection = pybind11::none();
    pybind11::object axis = pybind11::none();
};

// The arrays a frame of frames() is yielded with.
struct FrameArrays {
    bool picture = true;
    bool crossSection = false;
    bool axis = false;
};

// The last frame a run reaches: the last that frames() and the recorder's --frames name.
constexpr int RUN_FRAME_LIMIT = RECORD_FRAME_LIMIT;

// One run of the process-wide medium; at most one is open in a process.
class PythonRun {
public:
    // The kernel and depth checked, an idle open run of this process closed (taken over), then
    // the memory check, the frame's surfaces and labels, and the medium's start values. Raises
    // ValueError for a kernel or depth this processor or the medium cannot take (the open run
    // kept), RuntimeError while the open run is busy in another thread's call, MemoryError
    // when the system is short.
    PythonRun(const std::optional<std::string>& kernel, std::optional<int> sweepDepth);
    ~PythonRun();
    PythonRun(const PythonRun&) = delete;
    PythonRun& operator=(const PythonRun&) = delete;

    // Ends the run and gives the medium's memory back; a new run may then start. Closing twice
    // does nothing.
    void close();
    bool closed() const { return closed_; }

    // Whether a call of this run works without the GIL now, in another Python thread.
    bool busy() const { return busy_; }

    // The run's state: raise ValueError once closed. Another thread's call does not change them
    // while it works without the GIL; they change between its calls of sweeps.
    int frame() const;
    int counter() const;
    bool sourceActive() const;
    int timeDirection() const;
    std::string kernel() const;
    int sweepDepth() const;

    // Called between advance()'s calls of sweeps, holding the GIL, with the frames run so far
    // and the frames asked for; what it raises ends the call there, as Ctrl+C does.
    using AdvanceProgress = std::function<void(int done, int total)>;

    // Runs frames frame() ... frame() + count - 1 with the keys given ("r@540,r@560"), each key
    // on one of those frames; raises KeyboardInterrupt between calls of sweeps on Ctrl+C. Where
    // probes are given, probed[i * probes->size() + k] becomes cell k at frame frame() + i, read
    // from the level the view reads as the slice is. count is checked (frameCount). progress
    // that closes or advances the run raises RuntimeError.
    void advance(int count, const std::string& keys, const ProbeCells* probes = nullptr,
                 float* probed = nullptr, const AdvanceProgress& progress = {});

    // advance() for Python: count any whole number (an int, or what converts as an index does),
    // one that would take the run past RUN_FRAME_LIMIT raising ValueError; None, or with probes
    // the (count, points) float32 array of their values; raises ValueError for a cell outside
    // the medium; progress None or a callable, as AdvanceProgress, else TypeError.
    pybind11::object advanceProbed(const pybind11::object& count, const std::string& keys,
                                   const std::optional<std::vector<std::array<int, 3>>>& probes,
                                   const pybind11::object& progress = pybind11::none());

    // What reads the medium raises RuntimeError while another thread's call works on it.
    pybind11::array currentField() const;
    pybind11::array otherField() const;
    pybind11::array picture();
    pybind11::array crossSection() const;
    pybind11::array axis() const;

    // frames() as a plan: the range and keys checked against this run's frame.
    struct FramePlan {
        FrameRange range;
        std::vector<KeyPress> keys;
        FrameArrays arrays;
    };
    FramePlan planFrames(const std::string& frames, const std::string& keys,
                         const FrameArrays& arrays) const;

    // The next frames of a plan: one call of sweeps from frame() toward the range's last frame,
    // which yields the call's frames of the range (perhaps none); at the range's last frame, that
    // frame itself from the field, without stepping, and lastYielded becomes true. Ctrl+C is
    // left for the caller, which keeps the frames first.
    std::vector<YieldedFrame> nextFrames(const FramePlan& plan, bool& lastYielded);

private:
    void requireOpen() const;
    // requireOpen, then RuntimeError while another thread's call works on the medium.
    void requireIdle() const;
    // The frames advance() is asked to run: a whole number from 0 on that keeps the run within
    // RUN_FRAME_LIMIT, or TypeError or ValueError naming n.
    int frameCount(const pybind11::object& count) const;
    std::vector<KeyPress> parseKeys(const std::string& keys, int first, int last) const;
    // The picture that draw leaves on the frame surface, drawn without the GIL.
    pybind11::array drawnPicture(const std::function<void(const FrameSurfaces& parts)>& draw);

    StencilKernel kernel_;
    // The run's frame and state; its calls of sweeps run without the GIL.
    PlannedRun planned_;
    bool closed_ = false;
    bool takenOver_ = false;  // closed by a later run's opening
    bool busy_ = false;       // a call runs without the GIL
};
