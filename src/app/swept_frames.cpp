// Frames run by calls of sweeps, each call planned from the frames' stages, and the frames of
// the calls before presented meanwhile on a thread of their own.
#include "app/swept_frames.h"

#include "medium/medium.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The frames of one call of sweeps, and the values of the probes at them, which the frames'
// probed point into.
struct FrameBatch {
    std::vector<GatheredFrame> frames;
    std::vector<float> probed;
};

// The calls' batches of frames, handed to the presenting thread in order, and the slices
// handed back once their frames are presented.
class BatchQueue {
public:
    BatchQueue()
        : slices_(SLICE_BUFFERS,
                  std::vector<float>(static_cast<std::size_t>(MEDIUM_SIZE) * MEDIUM_SIZE))
    {
        for (std::vector<float>& slice : slices_) {
            free_.push_back(slice.data());
        }
    }

    // A slice to gather into, once one is free.
    float* takeSlice()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty(); });
        float* slice = free_.front();
        free_.pop_front();
        return slice;
    }

    // Hands a call's batch on for its presentation.
    void present(FrameBatch batch)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        filled_.push_back(std::move(batch));
        changed_.notify_all();
    }

    // The next batch to present, false once the sweeps are over and every batch presented.
    bool takeBatch(FrameBatch& batch)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !filled_.empty() || over_; });
        if (filled_.empty()) {
            return false;
        }
        batch = std::move(filled_.front());
        filled_.pop_front();
        return true;
    }

    // The buffer of a whole level to copy into, once the frame before that held it is
    // presented; made at the first call, so that a run without whole levels takes no memory
    // for it.
    float* takeLevel()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return levelFree_; });
        levelFree_ = false;
        if (!level_) {
            // Left uninitialised: the copy is the first to touch its pages, on all threads.
            level_.reset(new float[sizeof(Field) / sizeof(float)]);
        }
        return level_.get();
    }

    // Gives a presented frame's whole level back.
    void giveBackLevel()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        levelFree_ = true;
        changed_.notify_all();
    }

    // Gives a presented frame's slice back.
    void giveBack(const float* slice)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::vector<float>& buffer : slices_) {
            if (buffer.data() == slice) {
                free_.push_back(buffer.data());
            }
        }
        changed_.notify_all();
    }

    // Says that no batch follows.
    void end()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        over_ = true;
        changed_.notify_all();
    }

private:
    std::vector<std::vector<float>> slices_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<float*> free_;
    std::deque<FrameBatch> filled_;
    bool over_ = false;
    std::unique_ptr<float[]> level_;
    bool levelFree_ = true;
};

// The thread that draws and presents the batches in order, until a frame answers quit; joined
// when it goes out of scope, after every batch handed on is presented.
class Presenter {
public:
    Presenter(BatchQueue& queue, SDL_Surface* screen, SDL_Surface* markSurface,
              const LabelSet& labels, const SweptFrames& run)
        : queue_(queue), thread_([this, screen, markSurface, &labels, &run] {
              FrameBatch batch;
              while (queue_.takeBatch(batch)) {
                  for (const GatheredFrame& frame : batch.frames) {
                      // What the drawing or present throws ends the run as quit does; the
                      // batches still come back, so that the sweeps never wait for a slice.
                      try {
                          if (!frame.slice.empty() && !quit_) {
                              drawGatheredFrame(screen, markSurface, labels, frame.plan.drawn,
                                                frame.slice);
                          }
                          if (!quit_ && run.present(frame, screen) == Command::quit) {
                              quit_.store(true);
                          }
                      } catch (...) {
                          failure_ = std::current_exception();
                          quit_.store(true);
                      }
                      if (!frame.slice.empty()) {
                          queue_.giveBack(frame.slice.data());
                      }
                      if (frame.level != nullptr) {
                          queue_.giveBackLevel();
                      }
                  }
              }
          })
    {
    }

    ~Presenter() { join(); }

    // Waits until every batch handed on is presented.
    void join()
    {
        if (thread_.joinable()) {
            queue_.end();
            thread_.join();
        }
    }

    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Whether a frame presented so far answered quit.
    bool quit() const { return quit_.load(); }

    // What the drawing or present threw, or null; read once the thread is joined.
    std::exception_ptr failure() const { return failure_; }

private:
    BatchQueue& queue_;
    std::atomic<bool> quit_{false};
    std::exception_ptr failure_;
    std::thread thread_;
};

// Copies a whole level on all threads: it is 0.97 GB, which one thread would take a large part of
// a second to move.
void copyLevel(const float* from, float* to)
{
    constexpr std::size_t PLANE = static_cast<std::size_t>(PLANE_CELLS);
#pragma omp parallel for schedule(static)
    for (int z = 0; z < MEDIUM_SIZE; ++z) {
        std::copy(from + z * PLANE, from + (z + 1) * PLANE, to + z * PLANE);
    }
}

}  // namespace

void runSweptFrames(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                    const SweptFrames& run)
{
    BatchQueue queue;
    Presenter presenter(queue, screen, markSurface, labels, run);
    PlannedRun planned(run.depth, run.sweepCall);
    int nextWhole = 0;  // the first frame from the run's on whose whole level is asked for, or past
    while (planned.frame() <= run.lastFrame && !presenter.quit()) {
        const int next = planned.frame();
        // A frame whose whole level is asked for starts a call, so that currentField holds
        // exactly its level now, before the call's sweeps.
        nextWhole = std::max(nextWhole, next);
        while (run.wholeLevel && nextWhole <= run.lastFrame && !run.wholeLevel(nextWhole)) {
            ++nextWhole;
        }
        float* whole = nullptr;
        if (run.wholeLevel && nextWhole == next) {
            whole = queue.takeLevel();
            copyLevel(&(*currentField)[0][0][0], whole);
            ++nextWhole;
            while (nextWhole <= run.lastFrame && !run.wholeLevel(nextWhole)) {
                ++nextWhole;
            }
        }
        const int callEnd = run.wholeLevel ? std::min(run.lastFrame, nextWhole - 1) : run.lastFrame;
        const SweepCall& call = planned.plan(callEnd, run.shown, run.scripted);
        FrameBatch batch;
        if (run.probes != nullptr) {
            batch.probed.assign(call.frames.size() * run.probes->size(), 0.0f);
        }
        batch.frames = planned.run(
            [&](const CallFrame& frame) { return frame.shown ? queue.takeSlice() : nullptr; },
            run.probes,
            [&](const CallFrame& frame) -> float* {
                if (run.probes->size() == 0) {
                    return nullptr;
                }
                return batch.probed.data() +
                       static_cast<std::size_t>(frame.frame - next) * run.probes->size();
            });
        batch.frames.front().level = whole;
        queue.present(std::move(batch));
    }
    presenter.join();
    if (presenter.failure()) {
        std::rethrow_exception(presenter.failure());
    }
}
