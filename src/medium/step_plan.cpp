// The pieces a step is cut into and the claims on them.
#include "medium/step_plan.h"

#include <algorithm>

namespace {

// The most rows of one band. A thread streams a slab of planes through a band, and the source
// rows that a band needs from three planes (under 500 KB) stay in a core's L2 cache from one
// plane to the next, so the current level comes from memory about once.
constexpr int MAX_BAND_ROWS = 64;

// Slabs of planes per band where there is more than one thread: the work is handed out in bands
// times slabs pieces, as threads come free, so a thread on a slower or busier core takes fewer.
// A thread that goes on with the next slab of its band has the planes it needs in its cache; a slab
// taken from another band starts by fetching two planes more than it steps, 2 in 19 on the medium.
// The count is the fastest of those tried (measured: docs/kernels.md). One thread steps each
// band in one slab.
constexpr int PLANE_SLABS = 32;

}  // namespace

// The rows are cut into at least one band per thread, of at most MAX_BAND_ROWS, at odd rows so
// that the kernels can pair them; each band's planes into PLANE_SLABS slabs when threads share
// them.
StepPlan planStep(int n, int zBegin, int zEnd, int threads)
{
    StepPlan plan;
    plan.n = n;
    plan.zBegin = zBegin;
    plan.zEnd = zEnd;
    const int rows = n - 2;
    const int planes = zEnd - zBegin;
    if (rows <= 0 || planes <= 0) {
        return plan;
    }
    const int pairs = (rows + 1) / 2;
    plan.bands =
        std::min(pairs, std::max({1, threads, (rows + MAX_BAND_ROWS - 1) / MAX_BAND_ROWS}));
    plan.slabs = std::min(planes, threads > 1 ? PLANE_SLABS : 1);
    plan.pieces = plan.bands * plan.slabs;
    return plan;
}

StepPiece pieceOf(const StepPlan& plan, int index)
{
    const int pairs = (plan.n - 1) / 2;
    const int planes = plan.zEnd - plan.zBegin;
    const int band = index % plan.bands;
    const int slab = index / plan.bands;
    auto bandStart = [&](int b) {
        return 1 + 2 * static_cast<int>(static_cast<long long>(pairs) * b / plan.bands);
    };
    return {bandStart(band), std::min(plan.n - 1, bandStart(band + 1)),
            plan.zBegin + planes * slab / plan.slabs,
            plan.zBegin + planes * (slab + 1) / plan.slabs};
}

StepClaims::StepClaims(const StepPlan& plan)
    : plan_(plan), slabs_(new std::atomic<std::uint64_t>[std::max(plan.bands, 1)])
{
    for (int band = 0; band < plan_.bands; ++band) {
        slabs_[band].store(std::uint64_t(plan_.slabs) << 32);
    }
}

bool StepClaims::claim(int thread, int threads, StepPiece& piece)
{
    // From the front of the thread's own bands, then from the back of any band.
    for (int band = thread; band < plan_.bands; band += std::max(threads, 1)) {
        std::uint64_t span = slabs_[band].load();
        while (std::uint32_t(span) < span >> 32) {
            if (slabs_[band].compare_exchange_weak(span, span + 1)) {
                piece = pieceOf(plan_, int(std::uint32_t(span)) * plan_.bands + band);
                return true;
            }
        }
    }
    for (int k = 1; k <= plan_.bands; ++k) {
        const int band = (thread + k) % plan_.bands;
        std::uint64_t span = slabs_[band].load();
        while (std::uint32_t(span) < span >> 32) {
            if (slabs_[band].compare_exchange_weak(span, span - (std::uint64_t(1) << 32))) {
                piece = pieceOf(plan_, (int(span >> 32) - 1) * plan_.bands + band);
                return true;
            }
        }
    }
    return false;
}
