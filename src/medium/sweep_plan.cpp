// The wavefront of a sweep, its tiles and seams, and the array each level overwrites.
#include "medium/sweep_plan.h"

#include <algorithm>

namespace {

// The first row of tile tile, or n - 1 past the last. The tiles narrow from the first to the
// last, 1.5 to 0.5 times the mean in even steps, as the threads take them in order: a thread
// that takes one of the last tiles, while the others finish theirs, takes a small one, so the
// sweep's end waits less for a thread that the system slows down (measured: docs/performance.md).
int tileStart(const SweepPlan& plan, int tile)
{
    if (tile <= 0) {
        return 1;
    }
    if (tile >= plan.tiles) {
        return plan.n - 1;
    }
    const long long rows = plan.n - 2;
    if (!plan.narrowing) {
        return 1 + static_cast<int>(rows * tile / plan.tiles);
    }
    // Rows before tile t: rows * (1.5 t - t (t - 1) / (2 (k - 1))) / k.
    const long long k = plan.tiles;
    const long long t = tile;
    return 1 + static_cast<int>(rows * (3 * t * (k - 1) - t * (t - 1)) / (2 * k * (k - 1)));
}

}  // namespace

int sweepFronts(const SweepPlan& plan, int levels)
{
    const int rows = plan.n - 2;
    return rows <= 0 || levels <= 0 ? 0 : rows + SWEEP_PLANE_LAG * (levels - 1);
}

SweepPlan planSweep(int n, int depth, int threads, long long tileBytes)
{
    SweepPlan plan;
    plan.n = n;
    plan.depth = depth;
    const int rows = n - 2;
    if (rows <= 0 || depth <= 0) {
        return plan;
    }
    // At least 2 * depth rows in each tile: the seams, 2 * (depth - 1) rows at the last level,
    // fit between the tiles with rows to spare. Narrowing tiles keep that in the last and
    // smallest, half the mean; where that would leave fewer tiles than asked for, the tiles
    // stay even, which is faster for the deepest sweeps (measured: docs/performance.md).
    const int mostEven = std::max(1, depth > 1 ? rows / (2 * depth) : rows);
    const int mostNarrowing = std::max(1, depth > 1 ? rows / (4 * depth) : rows / 2);
    // And the first and largest tile, 1.5 times the mean, narrow enough for its levels in
    // flight to fit tileBytes.
    const long long rowsInFlight =
        std::max(1LL, tileBytes / ((depth + 3LL) * 2 * static_cast<long long>(n) *
                                   static_cast<long long>(sizeof(float))));
    const int fewestTiles =
        static_cast<int>((3LL * rows + 2 * rowsInFlight - 1) / (2 * rowsInFlight));
    const int wanted = std::max(fewestTiles, std::max(threads, 1) * SWEEP_TILES_PER_THREAD);
    plan.narrowing = wanted <= mostNarrowing;
    plan.tiles = std::min(plan.narrowing ? mostNarrowing : mostEven, wanted);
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
