// The medium's parallel regions and the recorder's presenter on teams of std::threads, whose
// every synchronisation ThreadSanitizer sees (libgomp's is not instrumented): a single step's
// claiming, the sweeps' schedule with its waits spun and blocked, and the frames of calls of
// sweeps on a small cube handed to the presenting thread, on every kernel. Each result equals
// single steps on one thread, bit for bit; the tsan build runs only this file, and reports any
// race between the threads.
#include "app/swept_frames.h"
#include "medium/kernel_catalogue.h"
#include "medium/parallel_step.h"
#include "medium/source.h"
#include "medium/stencil.h"
#include "medium/sweep.h"
#include "medium/sweep_schedule.h"
#include "medium/thread_team.h"
#include "tests/frame_support.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Cube = std::vector<float>;

// size() std::threads, started for each region and joined at its end; the calling thread is
// thread 0.
class StdThreadTeam final : public ThreadTeam {
public:
    explicit StdThreadTeam(int threads) : threads_(threads) {}

    int size() const override { return threads_; }

    void run(const std::function<void(int thread, int threads)>& body) const override
    {
        std::vector<std::thread> others;
        for (int thread = 1; thread < threads_; ++thread) {
            others.emplace_back([&body, thread, this] { body(thread, threads_); });
        }
        body(0, threads_);
        for (std::thread& other : others) {
            other.join();
        }
    }

private:
    int threads_;
};

// OpenMP's regions left in the code (the start values' fill, a large source block, a large
// gather) run on the calling thread alone, so that no uninstrumented thread touches a cube.
class ThreadRace : public ::testing::Test {
protected:
    ThreadCount oneOpenMpThread_{1};
};

// A source block of 3^3 cells in the cube's middle, different on every frame.
SourceImpulses smallSource(int n, int frame)
{
    const int first = n / 2 - 1;
    SourceImpulses source{{first, first, first}, {3, 3, 3}, {}};
    for (int k = 0; k < 27; ++k) {
        source.impulses.push_back(0.01 * (frame + 1) + 0.001 * k);
    }
    return source;
}

TEST_F(ThreadRace, StepClaimsEveryPieceOnce)
{
    for (StencilKernel kernel : supportedStencilKernels()) {
        for (int n : {9, 34, 40}) {
            for (int threads : {2, 5, 8}) {
                SCOPED_TRACE(std::string(stencilKernelName(kernel)) + ", n " + std::to_string(n) +
                             ", " + std::to_string(threads) + " threads");
                const Cube current = moderateCube(n, 7 * n + threads);
                Cube want = moderateCube(n, 11 * n + threads);
                Cube got = want;
                stepCubeWith(kernel, current.data(), want.data(), n, 1, n - 1);
                const std::thread::id caller = std::this_thread::get_id();
                std::atomic<int> worked{0};
                stepInParallel(
                    kernel, current.data(), got.data(), n, 1, n - 1,
                    [&] { worked += std::this_thread::get_id() == caller ? 1 : 100; },
                    StdThreadTeam(threads));
                EXPECT_EQ(worked.load(), 1);
                ASSERT_EQ(firstBitDifference(got, want), "");
            }
        }
    }
}

// levelCount levels of sweeps of depth, each level gathering a slice, every third with a source
// and some with a reversal, against the same levels as single steps on one thread.
void expectSweepsAsSingleSteps(
    StencilKernel kernel, int n, int depth, int levelCount,
    const std::function<void(float*& current, float*& other,
                             const std::vector<SweepLevel>& levels)>& sweep)
{
    std::vector<SourceImpulses> sources;
    for (int level = 0; level < levelCount; ++level) {
        sources.push_back(smallSource(n, level));
    }
    const auto levelsInto = [&](std::vector<Cube>& slices) {
        slices.assign(levelCount, Cube(static_cast<std::size_t>(n) * n, -1.0f));
        std::vector<SweepLevel> levels(levelCount);
        for (int level = 0; level < levelCount; ++level) {
            levels[level].gathered = slices[level].data();
            levels[level].source = level % 3 == 0 ? &sources[level] : nullptr;
            // Reversals inside a sweep and at its end, where no source follows.
            levels[level].reverseAfter =
                (level == 1 || level % depth == depth - 1) && (level + 1) % 3 != 0;
        }
        return levels;
    };
    std::vector<Cube> wantSlices;
    std::vector<Cube> gotSlices;
    const std::vector<SweepLevel> wantLevels = levelsInto(wantSlices);
    const std::vector<SweepLevel> gotLevels = levelsInto(gotSlices);
    Cube wantFirst = moderateCube(n, 3 * n + depth);
    Cube wantSecond = moderateCube(n, 5 * n + depth);
    Cube gotFirst = wantFirst;
    Cube gotSecond = wantSecond;
    float* current = wantFirst.data();
    float* other = wantSecond.data();
    sweepCubeWith(kernel, current, other, n, n / 3, wantLevels, 1, StdThreadTeam(1));
    const bool firstIsCurrent = current == wantFirst.data();
    current = gotFirst.data();
    other = gotSecond.data();
    sweep(current, other, gotLevels);
    EXPECT_EQ(current == gotFirst.data(), firstIsCurrent);
    ASSERT_EQ(firstBitDifference(gotFirst, wantFirst), "") << "first array";
    ASSERT_EQ(firstBitDifference(gotSecond, wantSecond), "") << "second array";
    for (int level = 0; level < levelCount; ++level) {
        ASSERT_EQ(firstBitDifference(gotSlices[level], wantSlices[level]), "")
            << "slice of level " << level;
    }
}

TEST_F(ThreadRace, SweepsWithWaitsSpunAndBlocked)
{
    for (StencilKernel kernel : supportedStencilKernels()) {
        for (int depth = 1; depth <= MAX_SWEEP_DEPTH; ++depth) {
            const int n = depth % 2 == 0 ? 33 : 24;
            const int threads = depth % 3 == 0 ? 3 : 6;
            SCOPED_TRACE(std::string(stencilKernelName(kernel)) + ", depth " +
                         std::to_string(depth) + ", n " + std::to_string(n) + ", " +
                         std::to_string(threads) + " threads");
            const StdThreadTeam team(threads);
            const int levels = 2 * depth + 1;
            expectSweepsAsSingleSteps(
                kernel, n, depth, levels,
                [&](float*& current, float*& other, const std::vector<SweepLevel>& swept) {
                    sweepCubeWith(kernel, current, other, n, n / 3, swept, depth, team);
                });
            if (depth == 1) {
                continue;
            }
            SCOPED_TRACE("every wait blocked");
            expectSweepsAsSingleSteps(
                kernel, n, depth, levels,
                [&](float*& current, float*& other, const std::vector<SweepLevel>& swept) {
                    sweepCubeWithRunner(kernel, current, other, n, n / 3, swept, depth, threads,
                                        [&](const SweepJob& job) {
                                            sweepInParallel(job, team,
                                                            std::chrono::microseconds(0));
                                        });
                });
        }
    }
}

// One swept call's frames on a small cube: each frame's slice gathered into the buffer that
// gatherInto answers, a small source on each frame that has the source.
void sweepCallOnCube(const SweepCall& call, int depth,
                     const std::function<float*(const CallFrame& frame)>& gatherInto,
                     StencilKernel kernel, float*& current, float*& other, int n,
                     const ThreadTeam& team)
{
    std::vector<SourceImpulses> sources(call.frames.size());
    std::vector<SweepLevel> levels;
    for (std::size_t i = 0; i < call.frames.size(); ++i) {
        const CallFrame& frame = call.frames[i];
        SweepLevel level;
        level.gathered = gatherInto(frame);
        if (frame.effects.source) {
            sources[i] = smallSource(n, frame.frame);
            level.source = &sources[i];
        }
        level.reverseAfter = frame.effects.reversed;
        levels.push_back(level);
    }
    sweepCubeWith(kernel, current, other, n, n / 2, levels, depth, team);
}

// The cells of every frame's slice as the presenter is handed them, from a run of frames
// 0 ... lastFrame on the cube.
std::vector<Cube> presentedSlices(FrameSurfaces& surfaces, StencilKernel kernel, int n, int depth,
                                  int lastFrame, const ThreadTeam& team)
{
    Cube first = moderateCube(n, 17);
    Cube second = moderateCube(n, 19);
    float* current = first.data();
    float* other = second.data();
    std::vector<Cube> slices(lastFrame + 1);
    SweptFrames run;
    run.depth = depth;
    run.lastFrame = lastFrame;
    run.shown = [](int) { return true; };
    run.scripted = [](int) { return Command::none; };
    run.present = [&](const GatheredFrame& frame, SDL_Surface*) {
        slices[frame.plan.frame].assign(frame.slice.begin(),
                                        frame.slice.begin() + static_cast<std::size_t>(n) * n);
        return Command::none;
    };
    run.sweepCall = [&](const SweepCall& call, int callDepth, const CellsInto& gatherInto,
                        const ProbeCells*, const CellsInto&) {
        sweepCallOnCube(call, callDepth, gatherInto, kernel, current, other, n, team);
    };
    runSweptFrames(surfaces.screen, surfaces.markSurface, surfaces.labels, run);
    return slices;
}

// Slices go round among the calls: a frame's slice, drawn on the presenting thread, is gathered
// into again only once that frame is presented.
TEST_F(ThreadRace, PresenterGetsEveryFrameAsItsCallGatheredIt)
{
    FrameSurfaces surfaces;
    ASSERT_EQ(openFrameSurfaces(surfaces, Labels::none), "");
    constexpr int N = 20;
    constexpr int LAST_FRAME = 40;
    for (StencilKernel kernel : supportedStencilKernels()) {
        SCOPED_TRACE(stencilKernelName(kernel));
        const std::vector<Cube> want =
            presentedSlices(surfaces, kernel, N, 1, LAST_FRAME, StdThreadTeam(1));
        for (int depth : {2, 4}) {
            SCOPED_TRACE("depth " + std::to_string(depth));
            const std::vector<Cube> got =
                presentedSlices(surfaces, kernel, N, depth, LAST_FRAME, StdThreadTeam(5));
            for (int frame = 0; frame <= LAST_FRAME; ++frame) {
                ASSERT_EQ(firstBitDifference(got[frame], want[frame]), "") << "frame " << frame;
            }
        }
    }
    SDL_Quit();
}

}  // namespace
