// The iterator of Run.frames().
#pragma once

#include "python/python_run.h"

#include <pybind11/pybind11.h>

#include <deque>
#include <optional>
#include <utility>

// The frames of run.frames(): each call of sweeps yields its frames of the range in order.
// Ctrl+C raises KeyboardInterrupt after a call, with the call's frames kept: iterating on yields
// them, and then the frames after them.
class FrameIterator {
public:
    FrameIterator(pybind11::object owner, PythonRun::FramePlan plan)
        : owner_(std::move(owner)),
          run_(owner_.cast<PythonRun*>()),
          plan_(std::move(plan)),
          expected_(run_->frame())
    {
    }

    YieldedFrame next();

private:
    pybind11::object owner_;  // keeps the run alive while the iterator lives
    PythonRun* run_;
    PythonRun::FramePlan plan_;
    std::deque<YieldedFrame> pending_;
    bool lastYielded_ = false;
    int expected_;
    std::optional<int> failedAt_;
};
