// The parallel regions of the medium: a step's team claiming pieces, and a sweep's team
// carrying its tiles and seams through the wavefront, each as soon as its neighbours allow.
#include "medium/parallel_step.h"

#include "medium/kernel_catalogue.h"
#include "medium/step_plan.h"
#include "medium/sweep.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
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

// The progress of a call's sweeps and of their streams, tiles and seams in row order: units
// finished (front positions times levels, in that order), which tiles threads have taken, and
// which seam a thread holds.
class SweepProgress {
public:
    explicit SweepProgress(const SweepJob& job)
        : job_(job),
          sweeps_(sweepCount(job)),
          streams_(sweepStreams(job.plan)),
          finished_(new std::atomic<int>[static_cast<std::size_t>(sweeps_) * (streams_ + 2)]),
          held_(new std::atomic<bool>[static_cast<std::size_t>(sweeps_) * streams_]),
          unfinished_(sweeps_ * streams_)
    {
        for (int sweep = 0; sweep < sweeps_; ++sweep) {
            // Streams -1 and streams stand for the outer rows: always finished.
            const int units = sweepUnits(job, sweep);
            finished(sweep, -1).store(units);
            finished(sweep, streams_).store(units);
            for (int stream = 0; stream < streams_; ++stream) {
                finished(sweep, stream).store(0);
                held_[static_cast<std::size_t>(sweep) * streams_ + stream].store(false);
            }
        }
    }

    int sweeps() const { return sweeps_; }
    int streams() const { return streams_; }

    bool allFinished() const { return unfinished_.load(std::memory_order_acquire) == 0; }

    // The first sweep with streams left to finish.
    int firstUnfinished() const { return firstUnfinished_.load(std::memory_order_acquire); }

    // Takes the next tile no thread has taken, the leftmost of the earliest sweep first; false
    // when none is left.
    bool takeTile(int& sweep, int& tile)
    {
        const int next = nextTile_.fetch_add(1, std::memory_order_relaxed);
        if (next >= sweeps_ * job_.plan.tiles) {
            return false;
        }
        sweep = next / job_.plan.tiles;
        tile = next % job_.plan.tiles;
        return true;
    }

    enum class Advance { moved, waiting, done };

    // Runs the next unit of a tile that this thread has taken, once the streams beside it in
    // the sweep before have gone far enough.
    Advance advanceTile(int sweep, int tile)
    {
        const int stream = 2 * tile;
        const int unit = finished(sweep, stream).load(std::memory_order_relaxed);
        const int levels = sweepLevels(job_, sweep);
        if (unit >= sweepUnits(job_, sweep)) {
            return Advance::done;
        }
        if (sweep > 0) {
            const int ready = sweepReadyAfter(job_, sweep, unit / levels);
            for (int beside = std::max(stream - 2, 0); beside <= std::min(stream + 2, streams_ - 1);
                 ++beside) {
                if (finished(sweep - 1, beside).load(std::memory_order_acquire) < ready) {
                    return Advance::waiting;
                }
            }
        }
        run(sweep, stream, unit);
        return Advance::moved;
    }

    // Runs a seam's next unit if both tiles beside it have finished every unit before it and
    // no other thread holds the seam; answers whether it did.
    bool tryAdvanceSeam(int sweep, int stream)
    {
        std::atomic<int>& done = finished(sweep, stream);
        const int unit = done.load(std::memory_order_acquire);
        if (unit >= sweepUnits(job_, sweep) ||
            finished(sweep, stream - 1).load(std::memory_order_acquire) < unit ||
            finished(sweep, stream + 1).load(std::memory_order_acquire) < unit) {
            return false;
        }
        std::atomic<bool>& held = held_[static_cast<std::size_t>(sweep) * streams_ + stream];
        bool free = false;
        if (!held.compare_exchange_strong(free, true, std::memory_order_acquire)) {
            return false;
        }
        // Another thread may have advanced it between the look and the claim.
        const bool current = done.load(std::memory_order_acquire) == unit;
        if (current) {
            run(sweep, stream, unit);
        }
        held.store(false, std::memory_order_release);
        return current;
    }

    // Runs every seam that can move, of the unfinished sweeps through sweep; answers whether
    // any did.
    bool advanceAnySeam(int through)
    {
        bool moved = false;
        for (int sweep = firstUnfinished(); sweep <= std::min(through, sweeps_ - 1); ++sweep) {
            for (int seam = 1; seam < streams_; seam += 2) {
                moved = tryAdvanceSeam(sweep, seam) || moved;
            }
        }
        return moved;
    }

    // The count of units finished so far, to wait on.
    int changes() const { return changes_.load(std::memory_order_acquire); }

    // Blocks until a unit finishes after seen.
    void waitForChange(int seen) const { changes_.wait(seen, std::memory_order_acquire); }

private:
    std::atomic<int>& finished(int sweep, int stream)
    {
        return finished_[static_cast<std::size_t>(sweep) * (streams_ + 2) + stream + 1];
    }

    void run(int sweep, int stream, int unit)
    {
        const int levels = sweepLevels(job_, sweep);
        sweepStreamUnit(job_, sweep, stream, unit / levels, unit % levels);
        finished(sweep, stream).store(unit + 1, std::memory_order_release);
        if (unit + 1 == sweepUnits(job_, sweep)) {
            unfinished_.fetch_sub(1, std::memory_order_release);
            // The first unfinished sweep moves on once all of its streams are done.
            for (int first = firstUnfinished(); first < sweeps_ && sweepDone(first); ++first) {
                int expected = first;
                firstUnfinished_.compare_exchange_strong(expected, first + 1,
                                                         std::memory_order_release);
            }
        }
        changes_.fetch_add(1, std::memory_order_release);
        changes_.notify_all();
    }

    bool sweepDone(int sweep)
    {
        const int units = sweepUnits(job_, sweep);
        for (int stream = 0; stream < streams_; ++stream) {
            if (finished(sweep, stream).load(std::memory_order_acquire) < units) {
                return false;
            }
        }
        return true;
    }

    const SweepJob& job_;
    const int sweeps_;
    const int streams_;
    std::unique_ptr<std::atomic<int>[]> finished_;  // per sweep, streams -1 ... streams
    std::unique_ptr<std::atomic<bool>[]> held_;     // per sweep and seam; a tile has one thread
    std::atomic<int> unfinished_;                   // streams of every sweep with units left
    std::atomic<int> firstUnfinished_{0};
    std::atomic<int> nextTile_{0};
    std::atomic<int> changes_{0};
};

}  // namespace

void sweepInParallel(const SweepJob& job, const std::function<void()>& work)
{
    SweepProgress progress(job);
    const int streams = progress.streams();
#pragma omp parallel
    {
        const int thread = omp_get_thread_num();
        if (thread == 0 && work) {
            work();
        }
        int sweep = -1;  // the sweep and tile this thread steps, if any
        int tile = -1;
        int spins = 0;
        while (!progress.allFinished()) {
            const int seen = progress.changes();
            bool moved = false;
            if (tile >= 0) {
                // The seams beside the tile as far as they can go, while its rows beside them
                // are in this core's caches; then the tile's next unit, or while it waits for
                // the sweep before, any seam that can move.
                for (int seam : {2 * tile - 1, 2 * tile + 1}) {
                    while (seam > 0 && seam < streams && progress.tryAdvanceSeam(sweep, seam)) {
                        moved = true;
                    }
                }
                switch (progress.advanceTile(sweep, tile)) {
                case SweepProgress::Advance::moved:
                    moved = true;
                    break;
                case SweepProgress::Advance::waiting:
                    moved = progress.advanceAnySeam(sweep) || moved;
                    break;
                case SweepProgress::Advance::done:
                    tile = -1;
                    break;
                }
            }
            if (tile < 0 && !moved) {
                if (progress.takeTile(sweep, tile)) {
                    moved = true;
                } else {
                    // No tile left to take: any seam that can move.
                    moved = progress.advanceAnySeam(progress.sweeps() - 1);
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
