// Frames run by sweeps: each sweep's levels planned from the frames' stages, and the frames of
// the sweeps before presented meanwhile on a thread of their own.
#include "app/swept_frames.h"

#include "medium/medium.h"
#include "medium/source.h"
#include "medium/sweep.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct SweptFrame {
    int frame;
    RunState drawn;  // the state the frame is drawn with
    bool shown;
};

// The frames of one sweep and the slices gathered for them, one per level.
struct SweepBatch {
    std::vector<SweptFrame> frames;
    std::vector<std::vector<float>> slices;
};

// Batches in a run: one filled by the sweep, the others waiting for their presentation or in
// it. With more than two, a frame whose presentation takes longer than a sweep (one PNG costs
// about as much as a single step) holds up no sweep as long as the frames after it take less.
constexpr int BATCHES = 4;

// The batches of a run, handed from the sweeps to the presenting thread and back.
class BatchQueue {
public:
    explicit BatchQueue(int depth) : batches_(BATCHES)
    {
        const std::size_t sliceCells = static_cast<std::size_t>(MEDIUM_SIZE) * MEDIUM_SIZE;
        for (SweepBatch& batch : batches_) {
            batch.slices.assign(static_cast<std::size_t>(depth), std::vector<float>(sliceCells));
            free_.push_back(&batch);
        }
    }

    // A batch to fill, once one has been presented.
    SweepBatch& takeFree()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty(); });
        SweepBatch* batch = free_.front();
        free_.pop_front();
        return *batch;
    }

    // Hands a filled batch on for its presentation.
    void present(SweepBatch& batch)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        filled_.push_back(&batch);
        changed_.notify_all();
    }

    // The next batch to present, or null once the sweeps are over and every batch presented.
    SweepBatch* takeFilled()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !filled_.empty() || over_; });
        if (filled_.empty()) {
            return nullptr;
        }
        SweepBatch* batch = filled_.front();
        filled_.pop_front();
        return batch;
    }

    // Gives a presented batch back to be filled again.
    void giveBack(SweepBatch& batch)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(&batch);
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
    std::vector<SweepBatch> batches_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<SweepBatch*> free_;
    std::deque<SweepBatch*> filled_;
    bool over_ = false;
};

// The thread that draws and presents the batches in order, until a frame answers quit; joined
// when it goes out of scope, after every batch handed on is presented.
class Presenter {
public:
    Presenter(BatchQueue& queue, SDL_Surface* screen, SDL_Surface* markSurface,
              const LabelSet& labels, const SweptRun& run)
        : queue_(queue), thread_([this, screen, markSurface, &labels, &run] {
              while (SweepBatch* batch = queue_.takeFilled()) {
                  for (std::size_t level = 0; level < batch->frames.size() && !quit_; ++level) {
                      const SweptFrame& frame = batch->frames[level];
                      if (frame.shown) {
                          drawGatheredFrame(screen, markSurface, labels, frame.drawn,
                                            batch->slices[level].data());
                      }
                      if (run.present(frame.frame, screen, frame.drawn) == Command::quit) {
                          quit_.store(true);
                      }
                  }
                  queue_.giveBack(*batch);
              }
          })
    {
    }

    ~Presenter()
    {
        queue_.end();
        thread_.join();
    }

    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Whether a frame presented so far answered quit.
    bool quit() const { return quit_.load(); }

private:
    BatchQueue& queue_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

}  // namespace

void runSweptFrames(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                    const SweptRun& run)
{
    BatchQueue queue(run.depth);
    Presenter presenter(queue, screen, markSurface, labels, run);
    std::vector<SourceImpulses> impulses(static_cast<std::size_t>(run.depth));
    RunState state;
    int next = 0;
    while (next <= run.lastFrame && !presenter.quit()) {
        SweepBatch& batch = queue.takeFree();
        batch.frames.clear();
        std::vector<SweepLevel> levels;
        while (static_cast<int>(levels.size()) < run.depth && next <= run.lastFrame) {
            const std::size_t level = levels.size();
            RunState after = state;
            const FrameEffects effects = advanceRunState(after, run.scripted(next));
            SweepLevel at;
            const bool shown = run.shown(next);
            at.gathered = shown ? batch.slices[level].data() : nullptr;
            if (effects.source) {
                impulses[level] = sphericalSourceImpulses(SOURCE_WAVELENGTH, effects.sourceFrame);
                at.source = &impulses[level];
            }
            at.reverseAfter = effects.reversed;
            levels.push_back(at);
            // A level the sweep cannot take starts the next one.
            if (!sweepProblem(MEDIUM_SIZE, levels).empty()) {
                levels.pop_back();
                break;
            }
            batch.frames.push_back({next, state, shown});
            state = after;
            ++next;
        }
        sweepMedium(levels);
        queue.present(batch);
    }
}
