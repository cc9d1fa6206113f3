// The parallel regions of the medium: a step's team claiming pieces, and a sweep's team
// carrying its row bands through the wavefront, each band as soon as its neighbours allow.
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
// milliseconds blocks until a band moves on. Short waits, the common ones, cost no system call;
// on a busy machine the threads that the system lets run go on with the bands of those it has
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

// The progress of every band: units finished (front positions times levels, in that order),
// and whether a thread holds it.
class BandProgress {
public:
    explicit BandProgress(const SweepPlan& plan)
        : plan_(plan),
          units_(plan.fronts * plan.depth),
          finished_(new std::atomic<int>[plan.bands + 2]),
          held_(new std::atomic<bool>[plan.bands])
    {
        // Bands 0 and bands + 1 stand for the outer rows: always finished.
        finished_[0].store(units_);
        finished_[plan.bands + 1].store(units_);
        for (int band = 0; band < plan.bands; ++band) {
            finished_[band + 1].store(0);
            held_[band].store(false);
        }
    }

    bool done(int band) const { return finished_[band + 1].load() >= units_; }

    // Runs band's next unit if both neighbours have finished every unit before it and no other
    // thread holds the band; answers whether it did.
    bool tryAdvance(const SweepJob& job, int band)
    {
        const int unit = finished_[band + 1].load(std::memory_order_acquire);
        if (unit >= units_ || finished_[band].load(std::memory_order_acquire) < unit ||
            finished_[band + 2].load(std::memory_order_acquire) < unit) {
            return false;
        }
        bool free = false;
        if (!held_[band].compare_exchange_strong(free, true, std::memory_order_acquire)) {
            return false;
        }
        // Another thread may have advanced it between the look and the claim.
        const bool current = finished_[band + 1].load(std::memory_order_acquire) == unit;
        if (current) {
            sweepBandUnit(job, band, unit / plan_.depth, unit % plan_.depth);
            finished_[band + 1].store(unit + 1, std::memory_order_release);
        }
        held_[band].store(false, std::memory_order_release);
        if (current) {
            changed();
        }
        return current;
    }

    // Counts a change that may let a waiting thread go on, and wakes the threads blocked on one.
    void changed()
    {
        changes_.fetch_add(1, std::memory_order_release);
        changes_.notify_all();
    }

    // The count of changes so far, to wait on.
    int changes() const { return changes_.load(std::memory_order_acquire); }

    // Blocks until a change after seen.
    void waitForChange(int seen) const { changes_.wait(seen, std::memory_order_acquire); }

private:
    const SweepPlan& plan_;
    const int units_;  // fronts times levels: the units each band runs, in order
    std::unique_ptr<std::atomic<int>[]> finished_;
    std::unique_ptr<std::atomic<bool>[]> held_;
    std::atomic<int> changes_{0};
};

}  // namespace

void sweepInParallel(const SweepJob& job, const std::function<void()>& work)
{
    const SweepPlan& plan = job.plan;
    BandProgress progress(plan);
#pragma omp parallel
    {
        const int thread = omp_get_thread_num();
        if (thread == 0 && work) {
            work();
        }
        int firstOwn = 0;
        while (firstOwn < plan.bands && sweepBandThread(plan, firstOwn) < thread) {
            ++firstOwn;
        }
        int spins = 0;
        for (;;) {
            const int seen = progress.changes();
            // The thread's own bands first, in order, so that its run of bands moves on together
            // and keeps its rows in this core's caches; then any band that can move, the nearest
            // first: one whose thread is busy elsewhere, or put aside by the system, or that the
            // team lacks.
            bool left = false;
            bool moved = false;
            for (int k = 0; k < plan.bands && !moved; ++k) {
                const int band = (firstOwn + k) % plan.bands;
                if (!progress.done(band)) {
                    left = true;
                    moved = progress.tryAdvance(job, band);
                }
            }
            if (!left) {
                break;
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
