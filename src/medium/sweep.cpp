// Sweeps of a cube and of the medium: what comes before and after the wavefront, and a level
// that runs as a single step.
#include "medium/sweep.h"

#include "medium/gathered_slice.h"
#include "medium/parallel_step.h"
#include "medium/sweep_schedule.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <unistd.h>

namespace {

// Cubes from this size up gather a whole slice on all threads; on smaller ones the threads'
// start costs more than the gather.
constexpr int SHARED_GATHER_SIZE = 128;

// Cells of the slice: every one, or only those that no step writes, those of the outer planes
// and rows. These are the same in every level, so a sweep gathers them before its wavefront
// starts. The cells lie a row apart, each in a cache line of its own, so on a large cube the
// threads share them out.
void gatherSliceCells(const float* level, int n, int column, float* gathered, bool outerOnly)
{
#pragma omp parallel for schedule(static) if (!outerOnly && n >= SHARED_GATHER_SIZE)
    for (int x = 0; x < n; ++x) {
        if (!outerOnly || x == 0 || x == n - 1) {
            gatherSliceRows(level, n, column, x, 0, n, gathered);
        } else {
            gatherSliceRows(level, n, column, x, 0, 1, gathered);
            gatherSliceRows(level, n, column, x, n - 1, n, gathered);
        }
    }
}

// One level as a single step: the step's own plan shares it out among threads of uneven speed
// better than a wavefront of tiles, which each run on one thread.
void stepLevel(StencilKernel kernel, float*& current, float*& other, int n, int gatherColumn,
               const SweepLevel& level, const ThreadTeam& team)
{
    if (level.gathered != nullptr) {
        gatherSliceCells(current, n, gatherColumn, level.gathered, false);
    }
    if (level.probed != nullptr) {
        level.probes->gatherAll(current, level.probed);
    }
    if (level.source != nullptr) {
        applyImpulseBlock(other, n, *level.source, -1);
        applyImpulseBlock(current, n, *level.source, 1);
    }
    stepInParallel(kernel, other, current, n, 1, n - 1, {}, team);
    if (!level.reverseAfter) {
        std::swap(current, other);
    }
}

}  // namespace

long long sweepTileBytes()
{
    static const long long bytes = [] {
#if defined(_SC_LEVEL2_CACHE_SIZE)
        if (const long l2 = sysconf(_SC_LEVEL2_CACHE_SIZE); l2 > 0) {
            return SWEEP_TILE_BYTES_PER_L2_BYTE * l2;
        }
#endif
        return SWEEP_TILE_BYTES;
    }();
    return bytes;
}

std::string sweepProblem(int n, const std::vector<SweepLevel>& levels)
{
    if (levels.empty() || levels.size() > static_cast<std::size_t>(MAX_SWEPT_LEVELS)) {
        return "a call of sweeps has 1 to " + std::to_string(MAX_SWEPT_LEVELS) + " levels, not " +
               std::to_string(levels.size());
    }
    for (std::size_t level = 0; level < levels.size(); ++level) {
        const SourceImpulses* source = levels[level].source;
        if (source == nullptr) {
            continue;
        }
        if (!sourceFitsCube(*source, n)) {
            return "the source of level " + std::to_string(level) + " does not lie inside the cube";
        }
        if (level > 0 && levels[level - 1].reverseAfter) {
            return "level " + std::to_string(level) + " has a source right after a reversal";
        }
    }
    for (std::size_t level = 0; level < levels.size(); ++level) {
        const SweepLevel& at = levels[level];
        if ((at.probes == nullptr) != (at.probed == nullptr) ||
            (at.probes != nullptr && at.probes->n() != n)) {
            return "the probes of level " + std::to_string(level) +
                   " come without their values or are not this cube's";
        }
    }
    return {};
}

void sweepCubeWithRunner(StencilKernel kernel, float*& current, float*& other, int n,
                         int gatherColumn, const std::vector<SweepLevel>& levels, int depth,
                         int threads, const std::function<void(const SweepJob& job)>& runUnits)
{
    std::vector<bool> reverseAfter;
    for (const SweepLevel& level : levels) {
        reverseAfter.push_back(level.reverseAfter);
    }
    const SweepJob job{
        kernel,
        current,
        other,
        gatherColumn,
        &levels,
        planSweep(n, std::min(depth, static_cast<int>(levels.size())), threads, sweepTileBytes()),
        sweepOverwritesCurrent(reverseAfter)};
    for (std::size_t level = 0; level < levels.size(); ++level) {
        if (levels[level].gathered != nullptr) {
            gatherSliceCells(job.overwritesCurrent[level] ? current : other, n, gatherColumn,
                             levels[level].gathered, true);
        }
        if (levels[level].probed != nullptr) {
            levels[level].probes->gatherOuter(job.overwritesCurrent[level] ? current : other,
                                              levels[level].probed);
        }
    }
    // The first level's source subtracts from the level it reads as neighbours before any unit
    // reads it; each later level's goes in as the level before writes its cells.
    if (levels.front().source != nullptr) {
        applyImpulseBlock(other, n, *levels.front().source, -1);
    }
    runUnits(job);
    if (sweepExchangesRoles(reverseAfter)) {
        std::swap(current, other);
    }
}

void sweepCubeWith(StencilKernel kernel, float*& current, float*& other, int n, int gatherColumn,
                   const std::vector<SweepLevel>& levels, int depth, const ThreadTeam& team)
{
    if (std::min(depth, static_cast<int>(levels.size())) <= 1) {
        for (const SweepLevel& level : levels) {
            stepLevel(kernel, current, other, n, gatherColumn, level, team);
        }
        return;
    }
    sweepCubeWithRunner(kernel, current, other, n, gatherColumn, levels, depth, team.size(),
                        [&](const SweepJob& job) { sweepInParallel(job, team); });
}
