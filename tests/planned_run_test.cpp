// A run of known keys call by call, on sweeps that only record what they are handed: the run's
// frame and state after every call are those of its frames' stages one frame at a time, the
// direction of time included; each frame comes back with the cells it was gathered into; and a
// call whose sweeps raise leaves the run where it was. No medium.
#include "app/planned_run.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(PlannedRun, FollowsTheFramesStagesCallByCall)
{
    const std::set<int> reverseAt = {540, 560, 600, 601};
    const auto scripted = [&reverseAt](int frame) {
        return reverseAt.count(frame) != 0 ? Command::reverse : Command::none;
    };
    const auto shown = [](int frame) { return frame % 3 == 0; };
    const ProbeCells probes(8, {{1, 2, 3}, {4, 5, 6}});
    constexpr int LAST_FRAME = 700;
    for (int depth : {1, 3, 4}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        // Where each frame's cells go: addresses of these, by frame, never read.
        std::vector<float> slices(LAST_FRAME + 1);
        std::vector<float> probed(LAST_FRAME + 1);
        std::vector<int> gathered;  // the frames gatherInto was called for, in order
        PlannedRun run(depth, [&](const SweepCall& call, int callDepth, const CellsInto& gatherInto,
                                  const ProbeCells* callProbes, const CellsInto& probeInto) {
            EXPECT_EQ(callDepth, depth);
            EXPECT_EQ(callProbes, &probes);
            for (const CallFrame& frame : call.frames) {
                gatherInto(frame);
                probeInto(frame);
            }
        });
        RunState expected;  // the frames' stages, one frame at a time
        int direction = 1;
        while (run.frame() <= LAST_FRAME) {
            const int first = run.frame();
            EXPECT_EQ(run.state().frameCounter, expected.frameCounter);
            EXPECT_EQ(run.state().sourceActive, expected.sourceActive);
            EXPECT_EQ(run.state().timeReversed, direction < 0) << "at frame " << first;
            const SweepCall& call = run.plan(LAST_FRAME, shown, scripted);
            ASSERT_FALSE(call.frames.empty());
            const std::vector<GatheredFrame> frames = run.run(
                [&](const CallFrame& frame) {
                    gathered.push_back(frame.frame);
                    return frame.shown ? &slices[frame.frame] : nullptr;
                },
                &probes, [&](const CallFrame& frame) { return &probed[frame.frame]; });
            ASSERT_EQ(frames.size(), call.frames.size());
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const GatheredFrame& frame = frames[i];
                const int number = first + static_cast<int>(i);
                EXPECT_EQ(frame.plan.frame, number);
                EXPECT_EQ(frame.plan.drawn.frameCounter, expected.frameCounter);
                EXPECT_EQ(frame.plan.drawn.timeReversed, direction < 0);
                EXPECT_EQ(frame.slice.data(), shown(number) ? &slices[number] : nullptr);
                EXPECT_EQ(frame.probed, &probed[number]);
                EXPECT_EQ(frame.level, nullptr);
                if (advanceRunState(expected, scripted(number)).reversed) {
                    direction = -direction;
                }
            }
            ASSERT_EQ(run.frame(), first + static_cast<int>(frames.size()));
        }
        EXPECT_EQ(run.frame(), LAST_FRAME + 1);
        EXPECT_EQ(run.state().timeReversed, direction < 0);
        ASSERT_EQ(gathered.size(), static_cast<std::size_t>(LAST_FRAME + 1));
        for (int frame = 0; frame <= LAST_FRAME; ++frame) {
            EXPECT_EQ(gathered[frame], frame);
        }
    }
}

TEST(PlannedRun, StaysWhereItWasWhenTheSweepsRaise)
{
    bool fail = false;
    PlannedRun run(
        4, [&fail](const SweepCall&, int, const CellsInto&, const ProbeCells*, const CellsInto&) {
            if (fail) {
                throw std::runtime_error("interrupted");
            }
        });
    const auto none = [](int) { return Command::none; };
    const auto hidden = [](int) { return false; };
    while (run.frame() < 600) {
        const int first = run.frame();
        run.plan(599, hidden, none);
        run.run({});
        ASSERT_GT(run.frame(), first);
    }
    const RunState before = run.state();
    ASSERT_TRUE(before.timeReversed);  // frame 576 reversed time
    fail = true;
    run.plan(700, hidden, none);
    EXPECT_THROW(run.run({}), std::runtime_error);
    EXPECT_EQ(run.frame(), 600);
    EXPECT_EQ(run.state().frameCounter, before.frameCounter);
    EXPECT_EQ(run.state().timeReversed, before.timeReversed);
    fail = false;
    const SweepCall& call = run.plan(700, hidden, none);
    EXPECT_EQ(call.frames.front().frame, 600);
    run.run({});
    EXPECT_EQ(run.frame(), 600 + static_cast<int>(call.frames.size()));
}

}  // namespace
