// The Python module's frames(): a range of frames planned against the run, and its frames
// yielded call by call of sweeps with the arrays asked for.
#include "python/python_run.h"

#include "python/frame_surfaces.h"
#include "python/python_error.h"
#include "python/run_arrays.h"
#include "view/profile_curves.h"

namespace py = pybind11;

// Turns a requested range into yielded frames: planFrames checks range and keys once against the
// run's position, then each nextFrames call runs one call of sweeps and returns the shown frames
// in it, which may be none. Both go by planned_, which running a call moves on. The range's last
// frame is made from the medium as it stands, with no further step, and the caller's lastYielded
// remembers that it was handed out, so an empty result ends the iteration only when that flag is
// set.
PythonRun::FramePlan PythonRun::planFrames(const std::string& frames, const std::string& keys,
                                           const FrameArrays& arrays) const
{
    requireOpen();
    FramePlan plan;
    plan.arrays = arrays;
    std::string error;
    if (!parseFrameRange(frames, plan.range, error, "frames ")) {
        throwPythonError(PyExc_ValueError, error);
    }
    if (plan.range.first < planned_.frame()) {
        throwPythonError(PyExc_ValueError, "frames='" + frames + "': the run is at frame " +
                                               std::to_string(planned_.frame()) +
                                               " already, past frame " +
                                               std::to_string(plan.range.first));
    }
    // The last frame is shown but not stepped, so keys end one frame before it: for 10-20 the last
    // frame that can take a key is 19.
    plan.keys = parseKeys(keys, planned_.frame(), plan.range.last - 1);
    return plan;
}

std::vector<YieldedFrame> PythonRun::nextFrames(const FramePlan& plan, bool& lastYielded)
{
    requireOpen();
    std::vector<YieldedFrame> yielded;
    if (planned_.frame() >= plan.range.last) {
        if (lastYielded) {
            return yielded;
        }
        YieldedFrame frame;
        frame.number = planned_.frame();
        frame.drawn = planned_.state();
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
    const SweepCall& call = planned_.plan(range.last - 1, shown, scripted);
    std::vector<std::vector<float>> slices;
    slices.reserve(call.frames.size());
    const std::vector<GatheredFrame> frames = planned_.run([&slices](const CallFrame& frame) {
        if (!frame.shown) {
            return static_cast<float*>(nullptr);
        }
        // Moving a vector keeps its heap block, so a pointer handed out here stays good while
        // slices grows, and slices outlives the loop below that reads the cells.
        slices.emplace_back(static_cast<std::size_t>(PLANE_CELLS));
        return slices.back().data();
    });
    bool interrupted = false;
    for (const GatheredFrame& frame : frames) {
        if (!frame.plan.shown) {
            continue;
        }
        YieldedFrame out;
        out.number = frame.plan.frame;
        out.drawn = frame.plan.drawn;
        const GatheredSlice cells = frame.slice;
        if (plan.arrays.picture) {
            // The whole call has run by now, so the medium may stand past this frame; the picture
            // comes from the gathered cells, where the last frame above can use picture().
            out.picture = madeDespiteCtrlC(interrupted, [this, &frame, cells] {
                return drawnPicture([&frame, cells](const FrameSurfaces& parts) {
                    drawGatheredFrame(parts.screen, parts.art.markSurface, parts.art.labels,
                                      frame.plan.drawn, cells);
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
        yielded.push_back(std::move(out));
    }
    if (interrupted) {
        PyErr_SetInterrupt();  // for the caller, once it keeps the frames
    }
    return yielded;
}
