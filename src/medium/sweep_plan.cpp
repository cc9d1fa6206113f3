// The wavefront of a sweep, its row bands, and the array each level overwrites.
#include "medium/sweep_plan.h"

#include <algorithm>

SweepPlan planSweep(int n, int depth, int threads, int bandsPerThread)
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
    const int pairs = (rows + 1) / 2;
    plan.bands = std::min(pairs, plan.threads * std::max(bandsPerThread, 1));
    return plan;
}

int sweepPlane(const SweepPlan& plan, int front, int level)
{
    const int plane = 1 + front - SWEEP_PLANE_LAG * level;
    return plane >= 1 && plane <= plan.n - 2 ? plane : 0;
}

SweepRows sweepBandRows(const SweepPlan& plan, int band)
{
    const int pairs = (plan.n - 1) / 2;
    auto bandStart = [&](int b) {
        return 1 + 2 * static_cast<int>(static_cast<long long>(pairs) * b / plan.bands);
    };
    return {bandStart(band), std::min(plan.n - 1, bandStart(band + 1))};
}

int sweepBandThread(const SweepPlan& plan, int band)
{
    return static_cast<int>(static_cast<long long>(band) * plan.threads / plan.bands);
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
