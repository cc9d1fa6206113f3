// The sweeps of one call as their threads run them: the units of each stream, when each may run,
// the work of one unit, and which unit each thread runs next and how it waits for the units it
// needs.
#include "medium/sweep_schedule.h"

#include "medium/gathered_slice.h"
#include "medium/kernel_catalogue.h"
#include "medium/parallel_step.h"
#include "medium/source.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>

int sweepCount(const SweepJob& job)
{
    const int levels = static_cast<int>(job.levels->size());
    return (levels + job.plan.depth - 1) / job.plan.depth;
}

int sweepLevels(const SweepJob& job, int sweep)
{
    const int levels = static_cast<int>(job.levels->size());
    return std::min(job.plan.depth, levels - sweep * job.plan.depth);
}

int sweepUnits(const SweepJob& job, int sweep)
{
    const int levels = sweepLevels(job, sweep);
    return unitOf(job.plan.n - 2 + SWEEP_PLANE_LAG * (levels - 1), 0, levels);
}

int sweepUnitsNeededBefore(const SweepJob& job, int sweep, int front)
{
    // The last level of the sweep before reaches plane front + 2 at front position
    // front + 1 + SWEEP_PLANE_LAG * (levels - 1): every unit through that front position.
    const int levels = sweepLevels(job, sweep - 1);
    const long long fronts = 2LL + front + SWEEP_PLANE_LAG * (levels - 1);
    return static_cast<int>(std::min<long long>(sweepUnits(job, sweep - 1), fronts * levels));
}

namespace {

// sweepUnitMayRun with finished any callable, so that the threads ask the same rule without a
// std::function call.
template <typename Finished>
bool unitMayRun(const SweepJob& job, const Finished& finished, int sweep, int stream)
{
    const int unit = finished(sweep, stream);
    if (unit >= sweepUnits(job, sweep)) {
        return false;
    }
    if (sweepIsSeam(stream)) {
        return finished(sweep, stream - 1) >= unit && finished(sweep, stream + 1) >= unit;
    }
    if (sweep == 0) {
        return true;
    }
    const int needed = sweepUnitsNeededBefore(job, sweep, frontOf(unit, sweepLevels(job, sweep)));
    const int streams = sweepStreams(job.plan);
    for (int beside = std::max(stream - 2, 0); beside <= std::min(stream + 2, streams - 1);
         ++beside) {
        if (finished(sweep - 1, beside) < needed) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool sweepUnitMayRun(const SweepJob& job, const std::function<int(int sweep, int stream)>& finished,
                     int sweep, int stream)
{
    return unitMayRun(job, finished, sweep, stream);
}

void sweepStreamUnit(const SweepJob& job, int sweep, int stream, int front, int level)
{
    const int z = sweepPlane(job.plan, front, level);
    const SweepRows rows = sweepStreamRows(job.plan, stream, level);
    if (z == 0 || rows.yBegin == rows.yEnd) {
        return;
    }
    const int n = job.plan.n;
    const std::vector<SweepLevel>& levels = *job.levels;
    const std::size_t index = static_cast<std::size_t>(sweep) * job.plan.depth + level;
    const SweepLevel& at = levels[index];
    float* overwritten = job.overwritesCurrent[index] ? job.current : job.other;
    const float* read = job.overwritesCurrent[index] ? job.other : job.current;
    // The level about to be overwritten is the one the frame shows, as it was before the
    // frame's source.
    if (at.gathered != nullptr) {
        gatherSliceRows(overwritten, n, job.gatherColumn, z, rows.yBegin, rows.yEnd, at.gathered);
    }
    if (at.probed != nullptr) {
        at.probes->gatherRows(overwritten, z, rows.yBegin, rows.yEnd, at.probed);
    }
    // The source adds to the level the step reads its centre cell from and overwrites, and
    // subtracts from the level whose neighbours it reads. The subtraction went in when that
    // level was written (below); the addition goes in here, just before the step.
    if (at.source != nullptr) {
        applyImpulseRows(overwritten, n, *at.source, 1, z, rows.yBegin, rows.yEnd);
    }
    stepPiece(job.kernel, read, overwritten, n, {rows.yBegin, rows.yEnd, z, z + 1});
    // This level is the one the next level reads as neighbours, so the next level's source
    // subtracts from it now, on the cells just written and before any unit of the next level
    // (the next sweep's first, after a sweep's last) can read them.
    if (index + 1 < levels.size()) {
        if (const SourceImpulses* next = levels[index + 1].source) {
            applyImpulseRows(overwritten, n, *next, -1, z, rows.yBegin, rows.yEnd);
        }
    }
}

namespace {

// A waiting thread spins, pausing twice as long between looks each time up to
// LONGEST_PAUSE_RUN pauses, then yielding its core between looks; once SPIN_BEFORE_BLOCKING has
// passed it blocks until what it waits on moves. Most waits last less than a unit, some
// microseconds, and end while it spins; after a wake it spins again.
constexpr std::chrono::microseconds SPIN_BEFORE_BLOCKING{200};
constexpr int LONGEST_PAUSE_RUN = 64;

// Lets the sibling hardware thread run while this one waits.
void spinPause()
{
#if defined(__x86_64__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

class Backoff {
public:
    // Waits a little longer than the last time; false once the time to spin has passed.
    bool pause()
    {
        const auto now = std::chrono::steady_clock::now();
        if (pauses_ == 0) {
            start_ = now;
            pauses_ = 1;
        } else if (now - start_ >= SPIN_BEFORE_BLOCKING) {
            return false;
        }
        for (int k = 0; k < pauses_; ++k) {
            spinPause();
        }
        if (pauses_ < LONGEST_PAUSE_RUN) {
            pauses_ *= 2;
        } else {
            std::this_thread::yield();
        }
        return true;
    }

    void reset() { pauses_ = 0; }

private:
    int pauses_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// A counter that threads wait on, and the count of those blocked on it, so that the thread
// that moves it makes a system call only when someone sleeps there. Sequentially consistent on
// both sides: a thread that blocks either sees the new value or is seen as a waiter.
struct WaitedCounter {
    std::atomic<int> value{0};
    std::atomic<int> waiters{0};

    int load() const { return value.load(std::memory_order_seq_cst); }

    void store(int count)
    {
        value.store(count, std::memory_order_seq_cst);
        wakeWaiters();
    }

    // Answers the value before.
    int decrement()
    {
        const int before = value.fetch_sub(1, std::memory_order_seq_cst);
        wakeWaiters();
        return before;
    }

    // Until ready() holds, which reads value: spins, then blocks until value moves.
    template <typename Ready>
    void waitUntil(const Ready& ready)
    {
        Backoff backoff;
        while (!ready()) {
            if (backoff.pause()) {
                continue;
            }
            waiters.fetch_add(1, std::memory_order_seq_cst);
            const int seen = load();
            if (!ready()) {
                value.wait(seen, std::memory_order_seq_cst);
            }
            waiters.fetch_sub(1, std::memory_order_relaxed);
            backoff.reset();
        }
    }

private:
    void wakeWaiters()
    {
        if (waiters.load(std::memory_order_seq_cst) > 0) {
            value.notify_all();
        }
    }
};

constexpr std::size_t CACHE_LINE_BYTES = 64;

// One stream's progress on a cache line of its own: its thread writes it after every unit,
// while the threads of the streams beside it read it.
struct alignas(CACHE_LINE_BYTES) StreamProgress {
    WaitedCounter finished;         // units finished, in order
    std::atomic<bool> held{false};  // a seam's: a thread runs its units (a tile has one thread)
    std::atomic<int> helpers{0};    // a tile's: threads without a tile that run its seams
};

// The progress of a call's sweeps, and what each thread runs next.
class SweepSchedule {
public:
    explicit SweepSchedule(const SweepJob& job)
        : job_(job),
          sweeps_(sweepCount(job)),
          streams_(sweepStreams(job.plan)),
          progress_(new StreamProgress[static_cast<std::size_t>(sweeps_) * streams_])
    {
        unfinished_.store(sweeps_ * streams_);
    }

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

    // Runs every unit of a tile this thread has taken, and after each the seams beside it as
    // far as they can go, while the tile's rows beside them are in this core's caches.
    void runTile(int sweep, int tile)
    {
        const int stream = 2 * tile;
        const int levels = sweepLevels(job_, sweep);
        const int units = sweepUnits(job_, sweep);
        for (int unit = 0; unit < units; ++unit) {
            if (sweep > 0 && levelOf(unit, levels) == 0) {
                waitForSweepBefore(sweep, stream, frontOf(unit, levels));
            }
            runUnit(sweep, stream, unit);
            advanceSeamsBeside(sweep, stream);
        }
    }

    // For a thread left without a tile: follows the unfinished tile that the fewest threads
    // follow, the earliest sweep's first, and runs its seams as it moves; once every tile is
    // done, waits for the last seams.
    void helpUntilDone()
    {
        int sweep = 0;
        int tile = 0;
        while (unfinishedTile(sweep, tile)) {
            StreamProgress& followed = progress(sweep, 2 * tile);
            followed.helpers.fetch_add(1, std::memory_order_relaxed);
            const int units = sweepUnits(job_, sweep);
            for (;;) {
                const int seen = followed.finished.load();
                advanceSeamsBeside(sweep, 2 * tile);
                if (seen >= units) {
                    break;
                }
                followed.finished.waitUntil([&] { return followed.finished.load() != seen; });
            }
            followed.helpers.fetch_sub(1, std::memory_order_relaxed);
        }
        unfinished_.waitUntil([this] { return unfinished_.load() == 0; });
    }

private:
    StreamProgress& progress(int sweep, int stream)
    {
        return progress_[static_cast<std::size_t>(sweep) * streams_ + stream];
    }

    int finished(int sweep, int stream) { return progress(sweep, stream).finished.load(); }

    bool mayRun(int sweep, int stream)
    {
        return unitMayRun(
            job_, [this](int at, int beside) { return finished(at, beside); }, sweep, stream);
    }

    void runUnit(int sweep, int stream, int unit)
    {
        const int levels = sweepLevels(job_, sweep);
        sweepStreamUnit(job_, sweep, stream, frontOf(unit, levels), levelOf(unit, levels));
        progress(sweep, stream).finished.store(unit + 1);
        if (unit + 1 == sweepUnits(job_, sweep)) {
            unfinished_.decrement();
        }
    }

    // Until the five streams around a tile in the sweep before have finished what its units
    // at front position front need. A seam among them that can move moves on this thread.
    void waitForSweepBefore(int sweep, int stream, int front)
    {
        const int needed = sweepUnitsNeededBefore(job_, sweep, front);
        for (int beside = std::max(stream - 2, 0); beside <= std::min(stream + 2, streams_ - 1);
             ++beside) {
            WaitedCounter& before = progress(sweep - 1, beside).finished;
            if (before.load() >= needed) {
                continue;
            }
            if (sweepIsSeam(beside)) {
                advanceSeam(sweep - 1, beside);
            }
            before.waitUntil([&] { return before.load() >= needed; });
        }
    }

    void advanceSeamsBeside(int sweep, int stream)
    {
        for (const int seam : {stream - 1, stream + 1}) {
            if (seam > 0 && seam < streams_) {
                advanceSeam(sweep, seam);
            }
        }
    }

    // Runs a seam's units as far as both tiles beside it allow, unless another thread holds
    // it: that one goes on as far as it can and looks again once it lets go, so a unit that a
    // tile made possible meanwhile is not left behind.
    void advanceSeam(int sweep, int seam)
    {
        std::atomic<bool>& held = progress(sweep, seam).held;
        while (mayRun(sweep, seam)) {
            bool free = false;
            if (!held.compare_exchange_strong(free, true, std::memory_order_seq_cst)) {
                return;
            }
            while (mayRun(sweep, seam)) {
                runUnit(sweep, seam, finished(sweep, seam));
            }
            held.store(false, std::memory_order_seq_cst);
        }
    }

    // The unfinished tile that the fewest threads follow, the earliest sweep's first.
    bool unfinishedTile(int& sweep, int& tile)
    {
        int fewest = -1;
        for (int at = 0; at < sweeps_; ++at) {
            const int units = sweepUnits(job_, at);
            for (int candidate = 0; candidate < job_.plan.tiles; ++candidate) {
                StreamProgress& stream = progress(at, 2 * candidate);
                const int helpers = stream.helpers.load(std::memory_order_relaxed);
                if (stream.finished.load() < units && (fewest < 0 || helpers < fewest)) {
                    fewest = helpers;
                    sweep = at;
                    tile = candidate;
                }
            }
            if (fewest == 0) {
                break;
            }
        }
        return fewest >= 0;
    }

    const SweepJob& job_;
    const int sweeps_;
    const int streams_;
    std::unique_ptr<StreamProgress[]> progress_;  // per sweep and stream
    alignas(CACHE_LINE_BYTES) std::atomic<int> nextTile_{0};
    alignas(CACHE_LINE_BYTES) WaitedCounter unfinished_;  // streams with units left, all sweeps
};

}  // namespace

void sweepInParallel(const SweepJob& job, const std::function<void()>& work)
{
    SweepSchedule schedule(job);
#pragma omp parallel
    {
        if (omp_get_thread_num() == 0 && work) {
            work();
        }
        int sweep = 0;
        int tile = 0;
        while (schedule.takeTile(sweep, tile)) {
            schedule.runTile(sweep, tile);
        }
        schedule.helpUntilDone();
    }
}
