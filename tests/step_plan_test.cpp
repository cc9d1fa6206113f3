// The pieces a step is cut into: every interior cell in exactly one piece for any cube size and
// thread count, the order in which a team claims them, and a step with nothing to step.
#include "medium/step_plan.h"
#include "medium/kernel_catalogue.h"
#include "medium/stencil.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Cube = std::vector<float>;

// The pieces of a step, for every cube size up to 90 and the medium's, at thread counts from
// one to more than there are row pairs: each interior cell of the planes asked for lies in
// exactly one piece, every band but the last holds an even number of rows from an odd row on,
// and there is a band for every thread wherever there are row pairs enough.
TEST(StepPlan, PiecesCoverEveryInteriorCellExactlyOnce)
{
    std::vector<int> sizes;
    for (int n = 3; n <= 90; ++n) {
        sizes.push_back(n);
    }
    sizes.push_back(624);
    for (int n : sizes) {
        struct Range {
            int zBegin, zEnd;
        } ranges[] = {{1, n - 1}, {1, std::min(4, n - 1)}, {(n - 1) / 2, n - 1}};
        for (const Range& range : ranges) {
            for (int threads : {1, 2, 3, 7, 15, 64}) {
                SCOPED_TRACE("n " + std::to_string(n) + ", planes " + std::to_string(range.zBegin) +
                             ".." + std::to_string(range.zEnd) + ", " + std::to_string(threads) +
                             " threads");
                const StepPlan plan = planStep(n, range.zBegin, range.zEnd, threads);
                ASSERT_EQ(plan.pieces, plan.bands * plan.slabs);
                const int pairs = (n - 1) / 2;
                ASSERT_GE(plan.bands, std::min(threads, pairs));
                // A piece covers whole rows from column 1 to n - 2, so counting rows counts cells.
                std::vector<int> times(static_cast<std::size_t>(n) * n, 0);
                for (int p = 0; p < plan.pieces; ++p) {
                    const StepPiece piece = pieceOf(plan, p);
                    SCOPED_TRACE("piece " + std::to_string(p));
                    ASSERT_LT(piece.yBegin, piece.yEnd);
                    ASSERT_LT(piece.zBegin, piece.zEnd);
                    ASSERT_GE(piece.yBegin, 1);
                    ASSERT_LE(piece.yEnd, n - 1);
                    ASSERT_GE(piece.zBegin, range.zBegin);
                    ASSERT_LE(piece.zEnd, range.zEnd);
                    ASSERT_EQ((piece.yBegin - 1) % 2, 0);
                    if (piece.yEnd != n - 1) {
                        ASSERT_EQ((piece.yEnd - piece.yBegin) % 2, 0);
                    }
                    for (int z = piece.zBegin; z < piece.zEnd; ++z) {
                        for (int y = piece.yBegin; y < piece.yEnd; ++y) {
                            ++times[static_cast<std::size_t>(z) * n + y];
                        }
                    }
                }
                auto countWrong = [&] {
                    int wrong = 0;
                    for (int z = range.zBegin; z < range.zEnd; ++z) {
                        for (int y = 1; y < n - 1; ++y) {
                            wrong += times[static_cast<std::size_t>(z) * n + y] != 1;
                        }
                    }
                    return wrong;
                };
                ASSERT_EQ(countWrong(), 0);
                // The pieces as a team claims them: thread 0 joins late, as when it draws first,
                // so the others take slabs of its bands too.
                std::fill(times.begin(), times.end(), 0);
                StepClaims claims(plan);
                StepPiece piece;
                for (int turn = 0;; ++turn) {
                    const int thread = threads == 1             ? 0
                                       : turn < plan.pieces / 2 ? 1 + turn % (threads - 1)
                                                                : turn % threads;
                    if (!claims.claim(thread, threads, piece)) {
                        break;
                    }
                    for (int z = piece.zBegin; z < piece.zEnd; ++z) {
                        for (int y = piece.yBegin; y < piece.yEnd; ++y) {
                            ++times[static_cast<std::size_t>(z) * n + y];
                        }
                    }
                }
                ASSERT_EQ(countWrong(), 0);
            }
        }
    }
}

TEST(StepPlan, NothingToStepGivesNoPieces)
{
    EXPECT_EQ(planStep(2, 1, 1, 4).pieces, 0);
    EXPECT_EQ(planStep(40, 5, 5, 4).pieces, 0);
    EXPECT_EQ(planStep(40, 6, 5, 4).pieces, 0);
    Cube current = hostileCube(8, 1);
    Cube other = hostileCube(8, 2);
    const Cube before = other;
    stepCubeWith(fastestStencilKernel(), current.data(), other.data(), 8, 4, 4);
    EXPECT_EQ(firstBitDifference(other, before), "");
}

// The order in which a team of two claims the pieces of four bands of three slabs each: thread 0
// owns bands 0 and 2, thread 1 bands 1 and 3. Each takes its own bands' slabs from the front, in
// band order, so that it streams the planes through a band; then the last slab of another band,
// starting at the next band after its own number; and nothing once every piece is taken.
TEST(StepPlan, ClaimsTakeOwnBandsFrontFirstThenOthersFromTheBack)
{
    const StepPlan plan = planStep(200, 1, 4, 2);
    ASSERT_EQ(plan.bands, 4);
    ASSERT_EQ(plan.slabs, 3);
    struct Claim {
        int thread;
        int band;  // -1: no piece left
        int slab;
    } claims[] = {
        {1, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 2, 0}, {1, 1, 1},  {1, 1, 2},
        {1, 3, 0}, {1, 3, 1}, {1, 3, 2}, {1, 2, 2}, {0, 2, 1}, {0, -1, 0}, {1, -1, 0},
    };
    StepClaims team(plan);
    int turn = 0;
    for (const Claim& c : claims) {
        SCOPED_TRACE("turn " + std::to_string(turn++) + ", thread " + std::to_string(c.thread));
        StepPiece piece{};
        const bool claimed = team.claim(c.thread, 2, piece);
        ASSERT_EQ(claimed, c.band >= 0);
        if (claimed) {
            const StepPiece want = pieceOf(plan, c.slab * plan.bands + c.band);
            EXPECT_EQ(piece.yBegin, want.yBegin);
            EXPECT_EQ(piece.yEnd, want.yEnd);
            EXPECT_EQ(piece.zBegin, want.zBegin);
            EXPECT_EQ(piece.zEnd, want.zEnd);
        }
    }
}

}  // namespace
