// Sweeps of a cube and of the medium: the work of one tile or seam at one front position, and what
// comes before and after the wavefront.
#include "medium/sweep.h"

#include "medium/kernel_catalogue.h"
#include "medium/medium.h"
#include "medium/parallel_step.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

std::size_t cellIndex(int n, int z, int y, int x)
{
    return (static_cast<std::size_t>(z) * n + y) * n + x;
}

// Cells of the slice: every one, or only those that no step writes, those of the outer planes
// and rows. These are the same in every level, so they are gathered before the wavefront
// starts.
void gatherSliceCells(const float* level, int n, int column, float* gathered, bool outerOnly)
{
    for (int x = 0; x < n; ++x) {
        const bool outerPlane = x == 0 || x == n - 1;
        for (int y = 0; y < n; ++y) {
            if (!outerOnly || outerPlane || y == 0 || y == n - 1) {
                gathered[static_cast<std::size_t>(x) * n + y] = level[cellIndex(n, x, y, column)];
            }
        }
    }
}

// The impulses on every cell of their block, as applyImpulseRows does on each of its rows.
void applyImpulseBlock(float* cube, int n, const SourceImpulses& source, int sign)
{
    const int end = source.first + source.size;
    for (int z = source.first; z < end; ++z) {
        applyImpulseRows(cube, n, source, sign, z, source.first, end);
    }
}

// One level as a single step: the step's own plan shares it out among threads of uneven speed
// better than a wavefront of tiles, which each run on one thread.
void stepLevel(StencilKernel kernel, float*& current, float*& other, int n, int gatherColumn,
               const SweepLevel& level, const std::function<void()>& work)
{
    if (level.gathered != nullptr) {
        gatherSliceCells(current, n, gatherColumn, level.gathered, false);
    }
    if (level.source != nullptr) {
        applyImpulseBlock(other, n, *level.source, -1);
        applyImpulseBlock(current, n, *level.source, 1);
    }
    stepInParallel(kernel, other, current, n, 1, n - 1, work);
    if (!level.reverseAfter) {
        std::swap(current, other);
    }
}

}  // namespace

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
        if (source->size < 0 || source->first < 1 || source->first + source->size > n - 1 ||
            source->impulses.size() !=
                static_cast<std::size_t>(source->size) * source->size * source->size) {
            return "the source of level " + std::to_string(level) + " does not lie inside the cube";
        }
        if (level > 0 && levels[level - 1].reverseAfter) {
            return "level " + std::to_string(level) + " has a source right after a reversal";
        }
    }
    return {};
}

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
    return (job.plan.n - 2 + SWEEP_PLANE_LAG * (levels - 1)) * levels;
}

int sweepReadyAfter(const SweepJob& job, int sweep, int front)
{
    // The last level of the sweep before reaches plane 2 + front at front position
    // 1 + front + SWEEP_PLANE_LAG * (levels - 1).
    const int levels = sweepLevels(job, sweep - 1);
    const long long fronts = 2LL + front + SWEEP_PLANE_LAG * (levels - 1);
    return static_cast<int>(std::min<long long>(sweepUnits(job, sweep - 1), fronts * levels));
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
    if (at.gathered != nullptr) {
        for (int y = rows.yBegin; y < rows.yEnd; ++y) {
            at.gathered[static_cast<std::size_t>(z) * n + y] =
                overwritten[cellIndex(n, z, y, job.gatherColumn)];
        }
    }
    if (at.source != nullptr) {
        applyImpulseRows(overwritten, n, *at.source, 1, z, rows.yBegin, rows.yEnd);
    }
    stepPiece(job.kernel, read, overwritten, n, {rows.yBegin, rows.yEnd, z, z + 1});
    // The next level reads this one's cells as its neighbours, so its source's share of the
    // other field goes in now, before any unit of the next level can read these rows.
    if (index + 1 < levels.size()) {
        if (const SourceImpulses* next = levels[index + 1].source) {
            applyImpulseRows(overwritten, n, *next, -1, z, rows.yBegin, rows.yEnd);
        }
    }
}

void sweepCubeWith(StencilKernel kernel, float*& current, float*& other, int n, int gatherColumn,
                   const std::vector<SweepLevel>& levels, int depth,
                   const std::function<void()>& work)
{
    depth = std::min(depth, static_cast<int>(levels.size()));
    if (depth <= 1) {
        for (std::size_t level = 0; level < levels.size(); ++level) {
            stepLevel(kernel, current, other, n, gatherColumn, levels[level],
                      level == 0 ? work : std::function<void()>{});
        }
        return;
    }
    std::vector<bool> reverseAfter;
    for (const SweepLevel& level : levels) {
        reverseAfter.push_back(level.reverseAfter);
    }
    SweepJob job{kernel,
                 current,
                 other,
                 gatherColumn,
                 &levels,
                 planSweep(n, depth, stepThreadCount()),
                 sweepOverwritesCurrent(reverseAfter)};
    // The cells of the slices that no step writes.
    for (std::size_t level = 0; level < levels.size(); ++level) {
        if (levels[level].gathered != nullptr) {
            gatherSliceCells(job.overwritesCurrent[level] ? current : other, n, gatherColumn,
                             levels[level].gathered, true);
        }
    }
    // The first level's source on the field it reads goes in before any unit reads it.
    if (levels.front().source != nullptr) {
        applyImpulseBlock(other, n, *levels.front().source, -1);
    }
    sweepInParallel(job, work);
    if (sweepExchangesRoles(reverseAfter)) {
        std::swap(current, other);
    }
}

void sweepMediumWith(StencilKernel kernel, const std::vector<SweepLevel>& levels, int depth,
                     const std::function<void()>& work)
{
    float* current = &(*currentField)[0][0][0];
    float* other = &(*otherField)[0][0][0];
    sweepCubeWith(kernel, current, other, MEDIUM_SIZE, MEDIUM_CENTER, levels, depth, work);
    if (current != &(*currentField)[0][0][0]) {
        swapFieldRoles();
    }
}

void sweepMedium(const std::vector<SweepLevel>& levels, int depth,
                 const std::function<void()>& work)
{
    sweepMediumWith(stencilKernelInUse(), levels, depth, work);
}
