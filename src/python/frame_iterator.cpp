// The iterator of Run.frames().
#include "python/frame_iterator.h"

#include "python/python_error.h"

#include <string>
#include <vector>

namespace py = pybind11;

YieldedFrame FrameIterator::next()
{
    if (pending_.empty()) {
        if (failedAt_) {
            throw py::value_error("this iteration ended at frame " + std::to_string(*failedAt_) +
                                  " with the error raised there; run.frames() starts anew");
        }
        if (run_->frame() != expected_) {
            throw py::value_error("the run was advanced outside this iteration, from frame " +
                                  std::to_string(expected_) + " to " +
                                  std::to_string(run_->frame()));
        }
        // A call may hold none of the range's frames (a step larger than a call).
        while (pending_.empty() && !lastYielded_) {
            std::vector<YieldedFrame> frames;
            try {
                frames = run_->nextFrames(plan_, lastYielded_);
            } catch (...) {
                // Where the run moved on, the call's frames are lost: say so from then on.
                if (!run_->closed() && run_->frame() != expected_) {
                    failedAt_ = run_->frame();
                }
                throw;
            }
            for (YieldedFrame& frame : frames) {
                pending_.push_back(std::move(frame));
            }
            expected_ = run_->frame();
            checkSignals();
        }
        if (pending_.empty()) {
            throw py::stop_iteration();
        }
    }
    YieldedFrame frame = std::move(pending_.front());
    pending_.pop_front();
    return frame;
}
