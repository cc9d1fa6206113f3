// A run whose commands are known before it runs (the recorder's and the Python module's), on the
// process-wide medium: its state and frame, and its next call of sweeps, planned from them and
// run with the cells gathered for its frames. Its callers add only what is their own: the
// recorder its presenting thread and files, the module the GIL and NumPy arrays.
#pragma once

#include "app/run_state.h"
#include "app/sweep_call_plan.h"
#include "medium/probe_cells.h"
#include "view/slice_view.h"

#include <functional>
#include <vector>

// One frame of a call that has run: its plan, and the cells gathered for it.
struct GatheredFrame {
    CallFrame plan;                 // its number, the state it is drawn with, whether shown
    GatheredSlice slice;            // the slice view's cells when it is shown, else empty
    const float* probed = nullptr;  // the probes' values at the frame, when asked for, else null
    const float* level = nullptr;   // a copy of its whole level, when its caller made one
};

// Where a frame's cells go: the MEDIUM_SIZE^2 cells of its slice, or its probes' values; null for
// none.
using CellsInto = std::function<float*(const CallFrame& frame)>;

// Runs one planned call of sweeps of depth levels as sweepPlannedCall does.
using CallSweeps = std::function<void(const SweepCall& call, int depth, const CellsInto& gatherInto,
                                      const ProbeCells* probes, const CellsInto& probeInto)>;

class PlannedRun {
public:
    // A run at frame 0 in the start state, by sweeps of depth levels, 1 ... MAX_SWEEP_DEPTH, run
    // by sweeps; sweepPlannedCall on the process-wide medium when sweeps is empty.
    explicit PlannedRun(int depth = 1, CallSweeps sweeps = {});

    int frame() const { return frame_; }  // the next frame to run, counted from 0
    // The state frame() starts in: the counter and source flag it is drawn with, and whether its
    // level runs backward in time.
    const RunState& state() const { return state_; }
    int depth() const { return depth_; }

    // Plans the next call: from frame() through lastFrame at most (frame() <= lastFrame), with
    // the frames that shown names gathered and each frame's scripted command. Nothing runs yet.
    const SweepCall& plan(int lastFrame, const std::function<bool(int frame)>& shown,
                          const std::function<Command(int frame)>& scripted);

    // Runs the call planned last, each frame's slice gathered where gatherInto says and, with
    // probes, its values where probeInto says, both called for every frame in order before the
    // sweeps start; then the run is at the frame after the call, in the state it leaves. Where
    // the sweeps raise, the run stays where it was. Answers the call's frames with their cells.
    std::vector<GatheredFrame> run(const CellsInto& gatherInto, const ProbeCells* probes = nullptr,
                                   const CellsInto& probeInto = {});

private:
    int depth_;
    CallSweeps sweeps_;
    RunState state_;
    int frame_ = 0;
    SweepCall call_;
};
