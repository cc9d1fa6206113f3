// The sweeps of one call as units: how many each stream has, when each may run, and the work
// of one.
#include "medium/sweep_units.h"

#include "medium/gathered_slice.h"
#include "medium/kernel_catalogue.h"
#include "medium/source.h"

#include <cstddef>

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
    return unitOf(sweepFronts(job.plan, levels), 0, levels);
}

int sweepUnitsNeededBefore(const SweepJob& job, int sweep, int front)
{
    // The last level of the sweep before reaches plane front + 2 at front position
    // front + 1 + SWEEP_PLANE_LAG * (levels - 1): every unit through that front position.
    const int levels = sweepLevels(job, sweep - 1);
    const long long fronts = 2LL + front + SWEEP_PLANE_LAG * (levels - 1);
    return static_cast<int>(std::min<long long>(sweepUnits(job, sweep - 1), fronts * levels));
}

bool sweepUnitMayRun(const SweepJob& job, const std::function<int(int sweep, int stream)>& finished,
                     int sweep, int stream)
{
    return sweepUnitWait(job, finished, sweep, stream).state == SweepWait::State::ready;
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
