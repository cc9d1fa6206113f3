// The parallel regions of the medium: a step's team claiming pieces, and a sweep's team
// carrying its row bands through the wavefront, each band as soon as its neighbours allow.
#include "medium/parallel_step.h"

#include "medium/kernel_catalogue.h"
#include "medium/step_plan.h"
#include "medium/sweep.h"

#include <omp.h>

#include <atomic>
#include <memory>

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

// Pauses before a waiting thread blocks: about 100 microseconds, a few front positions of a
// band on the medium. Short waits, the common ones, cost no system call; long ones (a neighbour
// whose thread the system has put aside, more threads than cores) leave the core to others.
constexpr int SPINS_BEFORE_BLOCKING = 4000;

// Lets the sibling hardware thread run while this one waits.
void spinPause()
{
#if defined(__x86_64__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The progress of every band: front positions finished, and whether a thread holds it.
class BandProgress {
public:
    explicit BandProgress(const SweepPlan& plan)
        : plan_(plan),
          finished_(new std::atomic<int>[plan.bands + 2]),
          held_(new std::atomic<bool>[plan.bands])
    {
        // Bands 0 and bands + 1 stand for the outer rows: always finished.
        finished_[0].store(plan.fronts);
        finished_[plan.bands + 1].store(plan.fronts);
        for (int band = 0; band < plan.bands; ++band) {
            finished_[band + 1].store(0);
            held_[band].store(false);
        }
    }

    bool done(int band) const { return finished_[band + 1].load() >= plan_.fronts; }

    // Runs band's next front position if both neighbours have finished the one before and no
    // other thread holds the band; answers whether it did.
    bool tryAdvance(const SweepJob& job, int band)
    {
        const int front = finished_[band + 1].load(std::memory_order_acquire);
        if (front >= plan_.fronts || finished_[band].load(std::memory_order_acquire) < front ||
            finished_[band + 2].load(std::memory_order_acquire) < front) {
            return false;
        }
        bool free = false;
        if (!held_[band].compare_exchange_strong(free, true, std::memory_order_acquire)) {
            return false;
        }
        // Another thread may have advanced it between the look and the claim.
        const bool current = finished_[band + 1].load(std::memory_order_acquire) == front;
        if (current) {
            sweepBandFront(job, band, front);
            finished_[band + 1].store(front + 1, std::memory_order_release);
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
    std::unique_ptr<std::atomic<int>[]> finished_;
    std::unique_ptr<std::atomic<bool>[]> held_;
    std::atomic<int> changes_{0};
};

}  // namespace

void sweepInParallel(const SweepJob& job, const std::function<void()>& work)
{
    const SweepPlan& plan = job.plan;
    BandProgress progress(plan);
    // Thread 0's bands, while it runs work, and bands whose thread the team does not have.
    std::atomic<bool> callerAway{static_cast<bool>(work)};
#pragma omp parallel
    {
        const int thread = omp_get_thread_num();
        const int threads = omp_get_num_threads();
        if (thread == 0 && work) {
            work();
            callerAway.store(false);
            progress.changed();
        }
        auto stray = [&](int band) {
            const int owner = sweepBandThread(plan, band);
            return owner >= threads || (owner == 0 && callerAway.load());
        };
        int spins = 0;
        for (;;) {
            const int seen = progress.changes();
            // The thread's own bands in order, so that its run of bands moves
            // on together; then any stray band that can move.
            bool own = false;
            bool moved = false;
            for (int band = 0; band < plan.bands && !moved; ++band) {
                if (sweepBandThread(plan, band) == thread && !progress.done(band)) {
                    own = true;
                    moved = progress.tryAdvance(job, band);
                }
            }
            bool strays = false;
            for (int band = 0; band < plan.bands && !moved; ++band) {
                if (stray(band) && !progress.done(band)) {
                    strays = true;
                    moved = progress.tryAdvance(job, band);
                }
            }
            if (!own && !strays) {
                break;
            }
            if (moved) {
                spins = 0;
            } else if (++spins < SPINS_BEFORE_BLOCKING) {
                spinPause();
            } else {
                progress.waitForChange(seen);
            }
        }
    }
}
