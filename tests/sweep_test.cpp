// Sweeps on small cubes: the wavefront's order, the array each level overwrites, the levels a
// sweep refuses, and every cell of both arrays, of every gathered slice and of every level's
// probes against single steps,
// over every kernel, thread count, depth, reversal offset and source's last level, for one
// sweep and for three in one call.
#include "medium/sweep.h"
#include "medium/kernel_catalogue.h"
#include "medium/parallel_step.h"
#include "medium/stencil.h"
#include "medium/sweep_plan.h"
#include "medium/sweep_schedule.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Cube = std::vector<float>;

// Every unit (level, plane) runs at exactly one front position, after the units of the level
// before on the planes beside it in a stream's order (front positions, then levels), and the
// units of one front position are SWEEP_PLANE_LAG planes apart.
TEST(SweepPlan, EveryUnitOnceAfterWhatItReads)
{
    for (int n : {3, 4, 5, 10, 33}) {
        for (int depth = 1; depth <= MAX_SWEEP_DEPTH; ++depth) {
            SCOPED_TRACE("n " + std::to_string(n) + ", depth " + std::to_string(depth));
            const SweepPlan plan = planSweep(n, depth, 7, SWEEP_TILE_BYTES);
            std::vector<std::vector<int>> frontOf(depth, std::vector<int>(n, -1));
            for (int front = 0; front < sweepFronts(plan, depth); ++front) {
                std::vector<int> planes;
                for (int level = 0; level < depth; ++level) {
                    if (const int z = sweepPlane(plan, front, level)) {
                        ASSERT_EQ(frontOf[level][z], -1);
                        frontOf[level][z] = front * depth + level;
                        for (int other : planes) {
                            EXPECT_GE(std::abs(other - z), SWEEP_PLANE_LAG);
                        }
                        planes.push_back(z);
                    }
                }
            }
            for (int level = 0; level < depth; ++level) {
                for (int z = 1; z <= n - 2; ++z) {
                    ASSERT_GE(frontOf[level][z], 0) << "level " << level << ", plane " << z;
                    for (int dz = -1; level > 0 && dz <= 1; ++dz) {
                        if (z + dz >= 1 && z + dz <= n - 2) {
                            EXPECT_LT(frontOf[level - 1][z + dz], frontOf[level][z]);
                        }
                    }
                }
            }
        }
    }
}

// At every level the tiles and seams cover the interior rows in order, each once. A tile's rows
// read only rows its level before stepped, so a tile waits for nothing; a seam's rows read only
// rows of its own and of the tiles beside it; and no tile's next level overwrites a row the
// seam beside it still reads.
TEST(SweepPlan, TilesAndSeamsCoverEveryRowAndReadOnlyTheirNeighbours)
{
    for (int n : {3, 4, 5, 9, 10, 17, 33, 90, 624}) {
        for (int depth = 1; depth <= MAX_SWEEP_DEPTH; ++depth) {
            for (int threads : {1, 2, 7, 15, 32, 64, 128, 256}) {
                for (long long tileBytes : {1LL << 20, SWEEP_TILE_BYTES}) {
                    SCOPED_TRACE("n " + std::to_string(n) + ", depth " + std::to_string(depth) +
                                 ", " + std::to_string(threads) + " threads, tiles of " +
                                 std::to_string(tileBytes) + " bytes");
                    const SweepPlan plan = planSweep(n, depth, threads, tileBytes);
                    const int streams = sweepStreams(plan);
                    ASSERT_EQ(streams % 2, n > 2 ? 1 : 0);
                    if (n > 2 * 4 * depth + 2 && threads > 1) {
                        EXPECT_GT(plan.tiles, 1);
                    }
                    for (int level = 0; level < depth; ++level) {
                        int row = 1;
                        for (int stream = 0; stream < streams; ++stream) {
                            const SweepRows rows = sweepStreamRows(plan, stream, level);
                            EXPECT_EQ(rows.yBegin, row)
                                << "stream " << stream << ", level " << level;
                            EXPECT_LE(rows.yBegin, rows.yEnd);
                            row = rows.yEnd;
                            if (level == 0 || rows.yBegin == rows.yEnd) {
                                continue;
                            }
                            const int first = sweepIsSeam(stream) ? stream - 1 : stream;
                            const int last = sweepIsSeam(stream) ? stream + 1 : stream;
                            const SweepRows before{sweepStreamRows(plan, first, level - 1).yBegin,
                                                   sweepStreamRows(plan, last, level - 1).yEnd};
                            EXPECT_LE(before.yBegin, std::max(rows.yBegin - 1, 1));
                            EXPECT_GE(before.yEnd, std::min(rows.yEnd + 1, n - 1));
                            if (sweepIsSeam(stream)) {
                                for (int tile : {stream - 1, stream + 1}) {
                                    const SweepRows next = sweepStreamRows(plan, tile, level + 1);
                                    if (level + 1 < depth && next.yBegin < next.yEnd) {
                                        EXPECT_TRUE(next.yEnd <= rows.yBegin - 1 ||
                                                    next.yBegin >= rows.yEnd + 1)
                                            << "tile " << tile << " at level " << level + 1;
                                    }
                                }
                            }
                        }
                        EXPECT_EQ(row, std::max(n - 1, 1));
                    }
                    // However few the threads, a tile of the medium keeps its levels in flight
                    // near one core's L2.
                    if (n == 624 && streams > 0) {
                        const SweepRows first = sweepStreamRows(plan, 0, 0);
                        EXPECT_LE((first.yEnd - first.yBegin) * (depth + 3LL) * 2 * n * 4,
                                  tileBytes);
                    }
                }
            }
        }
    }
}

// The roles as single steps leave them: a step exchanges them, and so does each reversal.
TEST(SweepPlan, OverwrittenArraysFollowTheRoles)
{
    struct Case {
        std::vector<bool> reverseAfter;
        std::vector<bool> overwritesCurrent;
        bool exchanged;
    } cases[] = {
        {{false}, {true}, true},
        {{true}, {true}, false},
        {{false, false, false}, {true, false, true}, true},
        {{false, true, false, false}, {true, false, false, true}, true},
        {{true, true, false}, {true, true, true}, true},
        {{true, true}, {true, true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sweepOverwritesCurrent(c.reverseAfter), c.overwritesCurrent);
        EXPECT_EQ(sweepExchangesRoles(c.reverseAfter), c.exchanged);
    }
}

TEST(Sweep, RefusesWhatItCannotSweep)
{
    SourceImpulses inside{{1, 1, 1}, {3, 3, 3}, std::vector<double>(27, 1.0)};
    SourceImpulses onTheFace{{0, 0, 0}, {3, 3, 3}, std::vector<double>(27, 1.0)};
    SourceImpulses pastTheFace{{3, 3, 3}, {3, 3, 3}, std::vector<double>(27, 1.0)};
    SourceImpulses short_{{1, 1, 1}, {3, 3, 3}, std::vector<double>(26, 1.0)};
    // Boxes other than cubes: one column past the face, a row on a face, and a flat box inside.
    SourceImpulses columnPastTheFace{{1, 1, 2}, {3, 1, 3}, std::vector<double>(9, 1.0)};
    SourceImpulses rowOnTheFace{{1, 0, 1}, {1, 1, 3}, std::vector<double>(3, 1.0)};
    SourceImpulses flatInside{{2, 1, 1}, {1, 3, 2}, std::vector<double>(6, 1.0)};
    const ProbeCells probes(5, {{0, 0, 0}});
    const ProbeCells otherCube(6, {{0, 0, 0}});
    float value[1] = {};
    struct Case {
        std::vector<SweepLevel> levels;
        bool refused;
    } cases[] = {
        {{}, true},
        {std::vector<SweepLevel>(MAX_SWEPT_LEVELS), false},
        {std::vector<SweepLevel>(MAX_SWEPT_LEVELS + 1), true},
        {{{nullptr, &inside, false}, {nullptr, &inside, true}, {}}, false},
        {{{nullptr, nullptr, true}, {nullptr, &inside, false}}, true},
        {{{nullptr, &onTheFace, false}}, true},
        {{{nullptr, &pastTheFace, false}}, true},
        {{{nullptr, &short_, false}}, true},
        {{{nullptr, &columnPastTheFace, false}}, true},
        {{{nullptr, &rowOnTheFace, false}}, true},
        {{{nullptr, &flatInside, false}}, false},
        {{{nullptr, nullptr, false, &probes, value}}, false},
        {{{nullptr, nullptr, false, &probes, nullptr}}, true},
        {{{nullptr, nullptr, false, nullptr, value}}, true},
        {{{nullptr, nullptr, false, &otherCube, value}}, true},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(!sweepProblem(5, cases[k].levels).empty(), cases[k].refused)
            << sweepProblem(5, cases[k].levels);
    }
}

// Impulses on a random box inside the cube (its sides differ), some cells left alone.
SourceImpulses randomImpulses(int n, std::mt19937& random)
{
    SourceImpulses source;
    std::uniform_int_distribution<int> size(0, n - 2);
    std::size_t cells = 1;
    for (int axis = 0; axis < 3; ++axis) {
        source.size[axis] = size(random);
        std::uniform_int_distribution<int> first(1, n - 1 - source.size[axis]);
        source.first[axis] = first(random);
        cells *= static_cast<std::size_t>(source.size[axis]);
    }
    std::uniform_real_distribution<double> impulse(-20.0, 20.0);
    std::uniform_int_distribution<int> skip(0, 4);
    source.impulses.resize(cells);
    for (double& cell : source.impulses) {
        cell = skip(random) == 0 ? std::numeric_limits<double>::quiet_NaN() : impulse(random);
    }
    return source;
}

// The frame loop's order between single steps: gather, source, step, reversal.
void singleSteps(float*& current, float*& other, int n, int column,
                 const std::vector<SweepLevel>& levels)
{
    for (const SweepLevel& level : levels) {
        if (level.gathered != nullptr) {
            for (int x = 0; x < n; ++x) {
                for (int y = 0; y < n; ++y) {
                    level.gathered[static_cast<std::size_t>(x) * n + y] =
                        current[(static_cast<std::size_t>(x) * n + y) * n + column];
                }
            }
        }
        if (level.probed != nullptr) {
            for (std::size_t k = 0; k < level.probes->size(); ++k) {
                const ProbeCell& cell = level.probes->cells()[k];
                level.probed[k] =
                    current[(static_cast<std::size_t>(cell.z) * n + cell.y) * n + cell.x];
            }
        }
        if (const SourceImpulses* source = level.source) {
            for (int z = source->first[0]; z < source->first[0] + source->size[0]; ++z) {
                applyImpulseRows(current, n, *source, 1, z, 0, n);
                applyImpulseRows(other, n, *source, -1, z, 0, n);
            }
        }
        std::swap(current, other);
        stepCube(current, other, n, 1, n - 1);
        if (level.reverseAfter) {
            std::swap(current, other);
        }
    }
}

// What happens between the steps of one call's sweeps.
struct Scenario {
    std::string name;
    int levels;
    int depth;  // levels per sweep
    std::vector<int> sourceLevels;
    std::vector<int> reversals;  // levels after which time is reversed
};

// Levels 0 ... last.
std::vector<int> levelsThrough(int last)
{
    std::vector<int> levels;
    for (int level = 0; level <= last; ++level) {
        levels.push_back(level);
    }
    return levels;
}

// Every scenario of one depth: one sweep, with a reversal after every level, the source ending
// after every level or starting at it; and three sweeps in one call, the last of one level,
// with the same around the first two sweeps' ends.
std::vector<Scenario> scenarios(int depth)
{
    std::vector<Scenario> all;
    const std::string at = "depth " + std::to_string(depth) + ", ";
    all.push_back({at + "steps alone", depth, depth, {}, {}});
    for (int k = 0; k < depth; ++k) {
        all.push_back(
            {at + "source's last level " + std::to_string(k), depth, depth, levelsThrough(k), {}});
        all.push_back({at + "reversal after level " + std::to_string(k), depth, depth, {}, {k}});
        if (k > 0) {
            Scenario firstSource{
                at + "source from level " + std::to_string(k), depth, depth, {}, {}};
            for (int level = k; level < depth; ++level) {
                firstSource.sourceLevels.push_back(level);
            }
            all.push_back(firstSource);
            all.push_back({at + "reversals after levels " + std::to_string(k - 1) + " and " +
                               std::to_string(k),
                           depth,
                           depth,
                           {},
                           {k - 1, k}});
        }
    }
    if (depth == 1) {
        return all;
    }
    const int levels = 2 * depth + 1;
    const std::string three = at + "three sweeps, ";
    all.push_back({three + "steps alone", levels, depth, {}, {}});
    for (int end : {depth, 2 * depth}) {
        for (int k = end - 2; k <= end; ++k) {
            all.push_back(
                {three + "reversal after level " + std::to_string(k), levels, depth, {}, {k}});
            all.push_back({three + "source's last level " + std::to_string(k),
                           levels,
                           depth,
                           levelsThrough(k),
                           {}});
        }
        all.push_back({three + "reversals after levels " + std::to_string(end - 1) + " and " +
                           std::to_string(end),
                       levels,
                       depth,
                       {},
                       {end - 1, end}});
    }
    // A reversal after each level keeps one array as every level's neighbours, so the last
    // sweep reads a level of the first.
    Scenario everyLevel{three + "reversals after every level from " + std::to_string(depth - 1),
                        levels,
                        depth,
                        {},
                        {}};
    for (int level = depth - 1; level < levels; ++level) {
        everyLevel.reversals.push_back(level);
    }
    all.push_back(everyLevel);
    Scenario lateSource{
        three + "source from level " + std::to_string(depth), levels, depth, {}, {}};
    for (int level = depth; level < levels; ++level) {
        lateSource.sourceLevels.push_back(level);
    }
    all.push_back(lateSource);
    return all;
}

// A scenario's levels, each gathering a slice, on the cubes first and second, and what single
// steps make of them.
struct Expected {
    std::vector<SourceImpulses> sources;
    std::vector<Cube> slices;
    std::shared_ptr<const ProbeCells> probes;
    std::vector<Cube> probed;  // per level; empty for a level without probes
    std::vector<SweepLevel> levels;
    Cube first;
    Cube second;
    bool firstIsCurrent = true;
};

// Probes on every corner, edge and face of an n*n*n cube and inside it, some given twice, in
// no order, with random cells among them.
std::vector<ProbeCell> probeCellsOf(int n, std::mt19937& random)
{
    std::vector<ProbeCell> cells;
    const int ends[] = {0, 1, n / 2, n - 2, n - 1};
    for (int z : ends) {
        for (int y : ends) {
            for (int x : ends) {
                cells.push_back({z, y, x});
            }
        }
    }
    std::uniform_int_distribution<int> index(0, n - 1);
    for (int k = 0; k < 40; ++k) {
        cells.push_back({index(random), index(random), index(random)});
    }
    cells.push_back(cells[7]);
    std::shuffle(cells.begin(), cells.end(), random);
    return cells;
}

Expected singleStepsOf(const Scenario& scenario, int n, int column, const Cube& first,
                       const Cube& second, std::mt19937& random)
{
    Expected want;
    for (int level = 0; level < scenario.levels; ++level) {
        want.sources.push_back(randomImpulses(n, random));
    }
    want.slices.assign(scenario.levels, Cube(static_cast<std::size_t>(n) * n, -7.0f));
    want.levels.resize(scenario.levels);
    for (int level = 0; level < scenario.levels; ++level) {
        want.levels[level].gathered = want.slices[level].data();
    }
    for (int level : scenario.sourceLevels) {
        want.levels[level].source = &want.sources[level];
    }
    want.probes = std::make_shared<const ProbeCells>(n, probeCellsOf(n, random));
    want.probed.resize(scenario.levels);
    for (int level = 0; level < scenario.levels; ++level) {
        if (level % 3 != 1) {
            want.probed[level].assign(want.probes->size(), -7.0f);
            want.levels[level].probes = want.probes.get();
            want.levels[level].probed = want.probed[level].data();
        }
    }
    for (int level : scenario.reversals) {
        want.levels[level].reverseAfter = true;
    }
    want.first = first;
    want.second = second;
    float* current = want.first.data();
    float* other = want.second.data();
    singleSteps(current, other, n, column, want.levels);
    want.firstIsCurrent = current == want.first.data();
    return want;
}

// Runs sweep(current, other, levels) on copies of first and second, the levels gathering into
// slices of their own, and compares both arrays, the roles and every slice with want.
template <typename Sweep>
void expectSweepGives(const Expected& want, const Cube& first, const Cube& second, int n,
                      const Sweep& sweep)
{
    std::vector<Cube> gotSlices(want.slices.size(), Cube(static_cast<std::size_t>(n) * n, -9.0f));
    std::vector<Cube> gotProbed(want.probed.size());
    std::vector<SweepLevel> got = want.levels;
    for (std::size_t level = 0; level < got.size(); ++level) {
        got[level].gathered = gotSlices[level].data();
        if (got[level].probed != nullptr) {
            gotProbed[level].assign(want.probed[level].size(), -9.0f);
            got[level].probed = gotProbed[level].data();
        }
    }
    Cube gotFirst = first;
    Cube gotSecond = second;
    float* current = gotFirst.data();
    float* other = gotSecond.data();
    sweep(current, other, got);
    EXPECT_EQ(current == gotFirst.data(), want.firstIsCurrent);
    ASSERT_EQ(firstBitDifference(gotFirst, want.first), "") << "first array";
    ASSERT_EQ(firstBitDifference(gotSecond, want.second), "") << "second array";
    for (std::size_t level = 0; level < got.size(); ++level) {
        ASSERT_EQ(firstBitDifference(gotSlices[level], want.slices[level]), "")
            << "slice of level " << level;
        ASSERT_EQ(firstBitDifference(gotProbed[level], want.probed[level]), "")
            << "probes of level " << level;
    }
}

// Odd and even, below and above a band of rows, and more threads than row pairs.
constexpr int SIZES[] = {3, 4, 5, 6, 7, 9, 12, 17, 24, 33, 47, 64, 90};

// One test per depth, so that they run side by side.
class SweepDepth : public ::testing::TestWithParam<int> {};

// OpenMP's team, whose thread 0 starts late, so that its tiles are taken on by the others.
class LateFirstThreadTeam : public ThreadTeam {
public:
    int size() const override { return openMpTeam().size(); }
    void run(const std::function<void(int thread, int threads)>& body) const override
    {
        openMpTeam().run([&body](int thread, int threads) {
            if (thread == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            body(thread, threads);
        });
    }
};

// Each scenario of a depth on one cube size, the sizes taken in turn; single steps once, then
// sweepWith(kernel, current, other, n, column, levels, depth, team) on each kernel at each
// thread count.
template <typename SweepWith>
void expectEveryScenarioAsSingleSteps(int depth, const std::vector<StencilKernel>& kernels,
                                      const std::vector<int>& threadCounts,
                                      const SweepWith& sweepWith)
{
    const std::vector<Scenario> all = scenarios(depth);
    for (std::size_t caseNumber = 0; caseNumber < all.size(); ++caseNumber) {
        const Scenario& scenario = all[caseNumber];
        const int n = SIZES[(caseNumber + depth) % std::size(SIZES)];
        SCOPED_TRACE("n " + std::to_string(n) + ", " + scenario.name);
        std::mt19937 random(static_cast<std::uint32_t>(100 * depth + caseNumber));
        const int column = static_cast<int>(caseNumber) % n;
        Cube first;
        Cube second;
        switch (caseNumber % 3) {
        case 0:
            first = hostileCube(n, random());
            second = hostileCube(n, random());
            break;
        case 1:
            first = moderateCube(n, random());
            second = moderateCube(n, random());
            break;
        default:
            // The level the first step overwrites nearly cancels its sum, so that the step
            // leaves the sum's last bits.
            second = moderateCube(n, random());
            first = nearlyCancellingLevel(second, hostileCube(n, random()), n);
            break;
        }
        const Expected want = singleStepsOf(scenario, n, column, first, second, random);
        ASSERT_EQ(sweepProblem(n, want.levels), "");
        for (StencilKernel kernel : kernels) {
            for (int threads : threadCounts) {
                SCOPED_TRACE(std::string(stencilKernelName(kernel)) + ", " +
                             std::to_string(threads) + " threads");
                const ThreadCount count(threads);
                // Now and then the calling thread comes late, so that its tiles are taken on by
                // the others.
                const LateFirstThreadTeam late;
                const ThreadTeam& team = (caseNumber + threads) % 4 == 0
                                             ? static_cast<const ThreadTeam&>(late)
                                             : openMpTeam();
                expectSweepGives(
                    want, first, second, n,
                    [&](float*& current, float*& other, const std::vector<SweepLevel>& levels) {
                        sweepWith(kernel, current, other, n, column, levels, scenario.depth, team);
                    });
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

TEST_P(SweepDepth, EveryCellAndEveryGatheredSliceAsSingleStepsGiveThem)
{
    expectEveryScenarioAsSingleSteps(
        GetParam(), supportedStencilKernels(), {1, 2, 3, 7, 15},
        [](StencilKernel kernel, float*& current, float*& other, int n, int column,
           const std::vector<SweepLevel>& levels, int depth, const ThreadTeam& team) {
            sweepCubeWith(kernel, current, other, n, column, levels, depth, team);
        });
}

// The same with a spin budget of none: every wait of the sweeps' threads blocks at once, so the
// count of those blocked and the wake on every move carry each call through. One kernel: the
// waits are the schedule's, whatever steps the rows. Depths from 2: single steps have no waits
// between threads.
class BlockedSweepDepth : public ::testing::TestWithParam<int> {};

TEST_P(BlockedSweepDepth, EveryCellAsSingleStepsGiveThemWithEveryWaitBlocked)
{
    expectEveryScenarioAsSingleSteps(
        GetParam(), {fastestStencilKernel()}, {2, 3, 7, 15},
        [](StencilKernel kernel, float*& current, float*& other, int n, int column,
           const std::vector<SweepLevel>& levels, int depth, const ThreadTeam& team) {
            sweepCubeWithRunner(kernel, current, other, n, column, levels, depth, stepThreadCount(),
                                [&team](const SweepJob& job) {
                                    sweepInParallel(job, team, std::chrono::microseconds(0));
                                });
        });
}

// Runs every unit of a job on this thread in a random order that the readiness rule allows,
// mostly the latest sweep's first, so that each stream runs as far ahead of the streams it
// waits for as the rule lets it.
void runInRandomAllowedOrder(const SweepJob& job, std::mt19937& random)
{
    const int sweeps = sweepCount(job);
    const int streams = sweepStreams(job.plan);
    std::vector<int> finished(static_cast<std::size_t>(sweeps) * streams, 0);
    const auto count = [&](int sweep, int stream) {
        return finished[static_cast<std::size_t>(sweep) * streams + stream];
    };
    std::vector<std::pair<int, int>> allowed;
    for (;;) {
        allowed.clear();
        for (int sweep = 0; sweep < sweeps; ++sweep) {
            for (int stream = 0; stream < streams; ++stream) {
                if (sweepUnitMayRun(job, count, sweep, stream)) {
                    allowed.emplace_back(sweep, stream);
                }
            }
        }
        if (allowed.empty()) {
            break;
        }
        std::size_t first = 0;
        if (random() % 4 != 0) {
            while (allowed[first].first != allowed.back().first) {
                ++first;
            }
        }
        std::uniform_int_distribution<std::size_t> pick(first, allowed.size() - 1);
        const auto [sweep, stream] = allowed[pick(random)];
        const int levels = sweepLevels(job, sweep);
        const int unit = count(sweep, stream);
        sweepStreamUnit(job, sweep, stream, frontOf(unit, levels), levelOf(unit, levels));
        ++finished[static_cast<std::size_t>(sweep) * streams + stream];
    }
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        for (int stream = 0; stream < streams; ++stream) {
            ASSERT_EQ(count(sweep, stream), sweepUnits(job, sweep))
                << "sweep " << sweep << ", stream " << stream << " left unfinished";
        }
    }
}

// The threads run the units in whatever order the readiness rule allows; here random orders of
// it on one thread, for calls of three sweeps, must give what single steps give. A rule that
// lets a stream run even one front position too early reads or overwrites a cell too soon.
TEST(SweepOrder, AnyOrderTheRulesAllowGivesSingleSteps)
{
    for (int depth : {2, 3, 4}) {
        const std::vector<Scenario> all = scenarios(depth);
        for (std::size_t caseNumber = 0; caseNumber < all.size(); ++caseNumber) {
            const Scenario& scenario = all[caseNumber];
            if (scenario.levels <= depth) {
                continue;
            }
            const int n = caseNumber % 2 == 0 ? 33 : 47;
            const int threads = caseNumber % 3 == 0 ? 4 : 15;
            SCOPED_TRACE("n " + std::to_string(n) + ", plan for " + std::to_string(threads) +
                         " threads, " + scenario.name);
            std::mt19937 random(static_cast<std::uint32_t>(1000 * depth + caseNumber));
            const Cube first = moderateCube(n, random());
            const Cube second = moderateCube(n, random());
            const Expected want = singleStepsOf(scenario, n, 1, first, second, random);
            for (int order = 0; order < 3; ++order) {
                SCOPED_TRACE("order " + std::to_string(order));
                expectSweepGives(
                    want, first, second, n,
                    [&](float*& current, float*& other, const std::vector<SweepLevel>& levels) {
                        sweepCubeWithRunner(supportedStencilKernels().front(), current, other, n, 1,
                                            levels, depth, threads, [&random](const SweepJob& job) {
                                                runInRandomAllowedOrder(job, random);
                                            });
                    });
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, SweepDepth, ::testing::Range(1, MAX_SWEEP_DEPTH + 1));
INSTANTIATE_TEST_SUITE_P(Depths, BlockedSweepDepth, ::testing::Range(2, MAX_SWEEP_DEPTH + 1));

}  // namespace
