// Which unit each of a team's threads runs next in a call's sweeps, and how it waits for the
// units it needs.
#include "medium/sweep_schedule.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>

namespace {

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
    SweepSchedule(const SweepJob& job, std::chrono::microseconds spin)
        : job_(job),
          spin_(spin),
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
        const int units = sweepUnits(job_, sweep);
        for (int unit = 0; unit < units; ++unit) {
            waitUntilMayRun(sweep, stream);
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
                followed.finished.waitUntil([&] { return followed.finished.load() != seen; },
                                            spin_);
            }
            followed.helpers.fetch_sub(1, std::memory_order_relaxed);
        }
        unfinished_.waitUntil([this] { return unfinished_.load() == 0; }, spin_);
    }

private:
    StreamProgress& progress(int sweep, int stream)
    {
        return progress_[static_cast<std::size_t>(sweep) * streams_ + stream];
    }

    int finished(int sweep, int stream) { return progress(sweep, stream).finished.load(); }

    SweepWait waitOf(int sweep, int stream)
    {
        return sweepUnitWait(
            job_, [this](int at, int beside) { return finished(at, beside); }, sweep, stream);
    }

    bool mayRun(int sweep, int stream)
    {
        return waitOf(sweep, stream).state == SweepWait::State::ready;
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

    // Until the rule lets a tile's next unit run: on each stream it still waits for in turn, a
    // seam that can move moves on this thread, then the thread waits for the count it needs.
    void waitUntilMayRun(int sweep, int stream)
    {
        for (SweepWait wait = waitOf(sweep, stream); wait.state == SweepWait::State::waiting;
             wait = waitOf(sweep, stream)) {
            if (sweepIsSeam(wait.stream)) {
                advanceSeam(wait.sweep, wait.stream);
            }
            WaitedCounter& before = progress(wait.sweep, wait.stream).finished;
            before.waitUntil([&] { return before.load() >= wait.units; }, spin_);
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
    const std::chrono::microseconds spin_;
    const int sweeps_;
    const int streams_;
    std::unique_ptr<StreamProgress[]> progress_;  // per sweep and stream
    alignas(CACHE_LINE_BYTES) std::atomic<int> nextTile_{0};
    alignas(CACHE_LINE_BYTES) WaitedCounter unfinished_;  // streams with units left, all sweeps
};

}  // namespace

void sweepInParallel(const SweepJob& job, const ThreadTeam& team, std::chrono::microseconds spin)
{
    SweepSchedule schedule(job, spin);
    team.run([&](int, int) {
        int sweep = 0;
        int tile = 0;
        while (schedule.takeTile(sweep, tile)) {
            schedule.runTile(sweep, tile);
        }
        schedule.helpUntilDone();
    });
}
