// The parallel regions of the medium: a step's team claiming pieces, and a sweep's team
// carrying its tiles and seams through the wavefront, each as soon as its neighbours allow.
#include "medium/parallel_step.h"

#include "medium/kernel_catalogue.h"
#include "medium/step_plan.h"
#include "medium/sweep.h"

#include <omp.h>

#include <atomic>
#include <memory>
#include <thread>

int stepThreadCount()
{
    return omp_get_max_threads();
}

void stepInParallel(StencilKernel kernel, const float* current, float* other, int n, int zBegin,
                    int zEnd, const std::function<void()>& work)
{
    StepClaims claims(planStep(n, zBegin, zEnd, stepThreadCount()));
    if (claims.plan().pieces == 0) {
        if (work) {
            work();
        }
        return;
    }
#pragma omp parallel
    {
        const int thread = omp_get_thread_num();
        const int threads = omp_get_num_threads();
        if (work && thread == 0) {
            work();
        }
        StepPiece piece;
        while (claims.claim(thread, threads, piece)) {
            stepPiece(kernel, current, other, n, piece);
        }
    }
}

namespace {

// A waiting thread pauses, now and then gives its core to another thread, and after some
// milliseconds blocks until a stream moves on. Short waits, the common ones, cost no system call;
// on a busy machine the threads that the system lets run go on with the streams of those it has
// put aside, so blocking early costs more than it saves.
constexpr int SPINS_BEFORE_YIELDING = 256;
constexpr int SPINS_BEFORE_BLOCKING = 1 << 18;

// Lets the sibling hardware thread run while this one waits.
void spinPause()
{
#if defined(__x86_64__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The progress of a sweep's streams, tiles and seams in row order: units finished (front
// positions times levels, in that order), which tiles threads have taken, and which seam a
// thread holds.
class SweepProgress {
public:
    explicit SweepProgress(const SweepPlan& plan)
        : plan_(plan),
          streams_(sweepStreams(plan)),
          units_(plan.fronts * plan.depth),
          finished_(new std::atomic<int>[streams_ + 2]),
          held_(new std::atomic<bool>[streams_]),
          unfinished_(streams_)
    {
        // Streams -1 and streams stand for the outer rows: always finished.
        finished_[0].store(units_);
        finished_[streams_ + 1].store(units_);
        for (int stream = 0; stream < streams_; ++stream) {
            finished_[stream + 1].store(0);
            held_[stream].store(false);
        }
    }

    int streams() const { return streams_; }

    bool allFinished() const { return unfinished_.load(std::memory_order_acquire) == 0; }

    // Takes the next tile no thread has taken, the leftmost first; false when none is left.
    bool takeTile(int& tile)
    {
        const int next = nextTile_.fetch_add(1, std::memory_order_relaxed);
        if (next >= plan_.tiles) {
            return false;
        }
        tile = next;
        return true;
    }

    // Runs the next unit of a tile that this thread has taken; false when it has none left.
    bool advanceTile(const SweepJob& job, int tile)
    {
        const int stream = 2 * tile;
        const int unit = finished_[stream + 1].load(std::memory_order_relaxed);
        if (unit >= units_) {
            return false;
        }
        run(job, stream, unit);
        return true;
    }

    // Runs a seam's next unit if both tiles beside it have finished every unit before it and
    // no other thread holds the seam; answers whether it did.
    bool tryAdvanceSeam(const SweepJob& job, int stream)
    {
        const int unit = finished_[stream + 1].load(std::memory_order_acquire);
        if (unit >= units_ || finished_[stream].load(std::memory_order_acquire) < unit ||
            finished_[stream + 2].load(std::memory_order_acquire) < unit) {
            return false;
        }
        bool free = false;
        if (!held_[stream].compare_exchange_strong(free, true, std::memory_order_acquire)) {
            return false;
        }
        // Another thread may have advanced it between the look and the claim.
        const bool current = finished_[stream + 1].load(std::memory_order_acquire) == unit;
        if (current) {
            run(job, stream, unit);
        }
        held_[stream].store(false, std::memory_order_release);
        return current;
    }

    // The count of units finished so far, to wait on.
    int changes() const { return changes_.load(std::memory_order_acquire); }

    // Blocks until a unit finishes after seen.
    void waitForChange(int seen) const { changes_.wait(seen, std::memory_order_acquire); }

private:
    void run(const SweepJob& job, int stream, int unit)
    {
        sweepStreamUnit(job, stream, unit / plan_.depth, unit % plan_.depth);
        finished_[stream + 1].store(unit + 1, std::memory_order_release);
        if (unit + 1 == units_) {
            unfinished_.fetch_sub(1, std::memory_order_release);
        }
        changes_.fetch_add(1, std::memory_order_release);
        changes_.notify_all();
    }

    const SweepPlan& plan_;
    const int streams_;
    const int units_;  // fronts times levels: the units each stream runs, in order
    std::unique_ptr<std::atomic<int>[]> finished_;
    std::unique_ptr<std::atomic<bool>[]> held_;  // per seam; a tile has one thread
    std::atomic<int> unfinished_;                // streams with units left
    std::atomic<int> nextTile_{0};
    std::atomic<int> changes_{0};
};

}  // namespace

void sweepInParallel(const SweepJob& job, const std::function<void()>& work)
{
    SweepProgress progress(job.plan);
    const int streams = progress.streams();
#pragma omp parallel
    {
        const int thread = omp_get_thread_num();
        if (thread == 0 && work) {
            work();
        }
        int tile = -1;  // the tile this thread steps, if any
        int spins = 0;
        while (!progress.allFinished()) {
            const int seen = progress.changes();
            bool moved = false;
            if (tile >= 0) {
                // The seams beside the tile as far as they can go, while its rows beside them
                // are in this core's caches; then the tile's next unit.
                for (int seam : {2 * tile - 1, 2 * tile + 1}) {
                    while (seam > 0 && seam < streams && progress.tryAdvanceSeam(job, seam)) {
                        moved = true;
                    }
                }
                if (progress.advanceTile(job, tile)) {
                    moved = true;
                } else {
                    tile = -1;
                }
            }
            if (tile < 0 && !moved) {
                if (progress.takeTile(tile)) {
                    moved = true;
                } else {
                    // No tile left to take: any seam that can move.
                    for (int seam = 1; seam < streams; seam += 2) {
                        moved = progress.tryAdvanceSeam(job, seam) || moved;
                    }
                }
            }
            if (moved) {
                spins = 0;
            } else if (++spins < SPINS_BEFORE_BLOCKING) {
                if (spins % SPINS_BEFORE_YIELDING == 0) {
                    std::this_thread::yield();
                } else {
                    spinPause();
                }
            } else {
                progress.waitForChange(seen);
            }
        }
    }
}
