// Sweeps of a cube and of the medium: the work of one tile or seam at one front position, and what
// comes before and after the wavefront.
#include "medium/sweep.h"

#include "medium/kernel_catalogue.h"
#include "medium/medium.h"
#include "medium/parallel_step.h"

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

}  // namespace

std::string sweepProblem(int n, const std::vector<SweepLevel>& levels)
{
    if (levels.empty() || levels.size() > static_cast<std::size_t>(MAX_SWEEP_DEPTH)) {
        return "a sweep has 1 to " + std::to_string(MAX_SWEEP_DEPTH) + " levels, not " +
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

void sweepStreamUnit(const SweepJob& job, int stream, int front, int level)
{
    const int z = sweepPlane(job.plan, front, level);
    const SweepRows rows = sweepStreamRows(job.plan, stream, level);
    if (z == 0 || rows.yBegin == rows.yEnd) {
        return;
    }
    const int n = job.plan.n;
    const std::vector<SweepLevel>& levels = *job.levels;
    const SweepLevel& at = levels[static_cast<std::size_t>(level)];
    float* overwritten = job.overwritesCurrent[level] ? job.current : job.other;
    const float* read = job.overwritesCurrent[level] ? job.other : job.current;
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
    if (level + 1 < job.plan.depth) {
        if (const SourceImpulses* next = levels[static_cast<std::size_t>(level) + 1].source) {
            applyImpulseRows(overwritten, n, *next, -1, z, rows.yBegin, rows.yEnd);
        }
    }
}

void sweepCubeWith(StencilKernel kernel, float*& current, float*& other, int n, int gatherColumn,
                   const std::vector<SweepLevel>& levels, const std::function<void()>& work)
{
    std::vector<bool> reverseAfter;
    for (const SweepLevel& level : levels) {
        reverseAfter.push_back(level.reverseAfter);
    }
    SweepJob job{kernel,
                 current,
                 other,
                 gatherColumn,
                 &levels,
                 planSweep(n, static_cast<int>(levels.size()), stepThreadCount()),
                 sweepOverwritesCurrent(reverseAfter)};
    // A single level is a single step: the step's own plan shares it out among threads of
    // uneven speed better than a wavefront of tiles, which each run on one thread.
    const bool singleStep = levels.size() == 1;
    for (std::size_t level = 0; level < levels.size(); ++level) {
        if (levels[level].gathered != nullptr) {
            gatherSliceCells(job.overwritesCurrent[level] ? current : other, n, gatherColumn,
                             levels[level].gathered, !singleStep);
        }
    }
    // The first level's source on the field it reads goes in before any unit reads it, and
    // before a single step on the field it overwrites too.
    if (const SourceImpulses* first = levels.front().source) {
        const int end = first->first + first->size;
        for (int z = first->first; z < end; ++z) {
            applyImpulseRows(other, n, *first, -1, z, first->first, end);
            if (singleStep) {
                applyImpulseRows(current, n, *first, 1, z, first->first, end);
            }
        }
    }
    if (singleStep) {
        stepInParallel(kernel, other, current, n, 1, n - 1, work);
    } else {
        sweepInParallel(job, work);
    }
    if (sweepExchangesRoles(reverseAfter)) {
        std::swap(current, other);
    }
}

void sweepMediumWith(StencilKernel kernel, const std::vector<SweepLevel>& levels,
                     const std::function<void()>& work)
{
    float* current = &(*currentField)[0][0][0];
    float* other = &(*otherField)[0][0][0];
    sweepCubeWith(kernel, current, other, MEDIUM_SIZE, MEDIUM_CENTER, levels, work);
    if (current != &(*currentField)[0][0][0]) {
        swapFieldRoles();
    }
}

void sweepMedium(const std::vector<SweepLevel>& levels, const std::function<void()>& work)
{
    sweepMediumWith(stencilKernelInUse(), levels, work);
}
