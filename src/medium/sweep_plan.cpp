// The wavefront of a sweep, its tiles and seams, and the array each level overwrites.
#include "medium/sweep_plan.h"

#include <algorithm>

namespace {

// The first row of tile tile, or n - 1 past the last: the tiles start evenly apart.
int tileStart(const SweepPlan& plan, int tile)
{
    if (tile <= 0) {
        return 1;
    }
    if (tile >= plan.tiles) {
        return plan.n - 1;
    }
    const long long rows = plan.n - 2;
    return 1 + static_cast<int>(rows * tile / plan.tiles);
}

}  // namespace

SweepPlan planSweep(int n, int depth, int threads, int tilesPerThread)
{
    SweepPlan plan;
    plan.n = n;
    plan.depth = depth;
    plan.threads = std::max(threads, 1);
    const int rows = n - 2;
    if (rows <= 0 || depth <= 0) {
        return plan;
    }
    plan.fronts = rows + SWEEP_PLANE_LAG * (depth - 1);
    // At least 2 * depth rows a tile: the seams, 2 * (depth - 1) rows at the last level, fit
    // between the tiles with rows to spare.
    const int mostTiles = depth > 1 ? std::max(1, rows / (2 * depth)) : rows;
    // And tiles narrow enough for their levels in flight to fit SWEEP_TILE_BYTES.
    const long long rowsInFlight =
        static_cast<long long>(SWEEP_TILE_BYTES) /
        ((depth + 3LL) * 2 * static_cast<long long>(n) * static_cast<long long>(sizeof(float)));
    const int fewestTiles =
        static_cast<int>((rows + std::max(rowsInFlight, 1LL) - 1) / std::max(rowsInFlight, 1LL));
    plan.tiles =
        std::min(mostTiles, std::max(fewestTiles, plan.threads * std::max(tilesPerThread, 1)));
    return plan;
}

int sweepPlane(const SweepPlan& plan, int front, int level)
{
    const int plane = 1 + front - SWEEP_PLANE_LAG * level;
    return plane >= 1 && plane <= plan.n - 2 ? plane : 0;
}

int sweepStreams(const SweepPlan& plan)
{
    return plan.tiles > 0 ? 2 * plan.tiles - 1 : 0;
}

bool sweepIsSeam(int stream)
{
    return stream % 2 == 1;
}

SweepRows sweepStreamRows(const SweepPlan& plan, int stream, int level)
{
    const int tile = stream / 2;
    if (sweepIsSeam(stream)) {
        const int start = tileStart(plan, tile + 1);
        return {start - level, start + level};
    }
    return {tileStart(plan, tile) + (tile > 0 ? level : 0),
            tileStart(plan, tile + 1) - (tile + 1 < plan.tiles ? level : 0)};
}

std::vector<bool> sweepOverwritesCurrent(const std::vector<bool>& reverseAfter)
{
    std::vector<bool> overwritesCurrent(reverseAfter.size());
    bool current = true;
    for (std::size_t level = 0; level < reverseAfter.size(); ++level) {
        overwritesCurrent[level] = current;
        if (!reverseAfter[level]) {
            current = !current;
        }
    }
    return overwritesCurrent;
}

bool sweepExchangesRoles(const std::vector<bool>& reverseAfter)
{
    // Each step exchanges the roles once, and so does each reversal.
    bool exchanged = false;
    for (bool reversed : reverseAfter) {
        exchanged = exchanged != !reversed;
    }
    return exchanged;
}
