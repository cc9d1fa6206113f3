// The plan of the recorder's calls of sweeps over whole runs: every frame once and in order, each
// with the state and effects that the frames' stages give it one frame at a time, each call
// within its limits and as long as they allow, for several key scripts, written frames and
// depths. No medium.
#include "app/sweep_call_plan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct Script {
    const char* name;
    std::set<int> reverseAt;  // frames whose command is r
    int lastFrame;
};

std::set<int> everyFrame(int first, int last)
{
    std::set<int> frames;
    for (int frame = first; frame <= last; ++frame) {
        frames.insert(frame);
    }
    return frames;
}

struct Written {
    const char* name;
    bool (*shown)(int frame);
};

TEST(SweepCallPlan, MatchesTheFramesStagesOverWholeRuns)
{
    const Script scripts[] = {
        {"no keys", {}, 1200},
        {"r at 540 and 560", {540, 560}, 1200},
        {"r at 528, 529 and 575", {528, 529, 575}, 1200},
        {"r on every frame 529-620", everyFrame(529, 620), 1200},
        {"r at the counter's limit", {4998, 4999, 5000, 5001, 5003}, 5010},
    };
    const Written writtens[] = {
        {"every frame", [](int) { return true; }},
        {"every fourth", [](int frame) { return frame % 4 == 0; }},
        {"0-30:3", [](int frame) { return frame <= 30 && frame % 3 == 0; }},
        {"none", [](int) { return false; }},
    };
    for (const Script& script : scripts) {
        for (const Written& written : writtens) {
            for (int depth : {1, 2, 3, 4, 8}) {
                SCOPED_TRACE(std::string(script.name) + ", " + written.name + ", depth " +
                             std::to_string(depth));
                const auto scripted = [&script](int frame) {
                    return script.reverseAt.count(frame) != 0 ? Command::reverse : Command::none;
                };
                RunState expected;  // the frames' stages, one frame at a time
                RunState state;
                int next = 0;
                while (next <= script.lastFrame) {
                    const SweepCall call = planSweepCall(state, next, script.lastFrame, depth,
                                                         written.shown, scripted);
                    ASSERT_FALSE(call.frames.empty()) << "at frame " << next;
                    ASSERT_LE(call.frames.size(),
                              static_cast<std::size_t>(depth) * SWEEPS_PER_CALL);
                    int shown = 0;
                    int sourced = 0;
                    bool reversed = false;
                    for (const CallFrame& frame : call.frames) {
                        ASSERT_EQ(frame.frame, next);
                        EXPECT_EQ(frame.drawn.frameCounter, expected.frameCounter);
                        EXPECT_EQ(frame.drawn.sourceActive, expected.sourceActive);
                        EXPECT_EQ(frame.shown, written.shown(next));
                        const FrameEffects effects = advanceRunState(expected, scripted(next));
                        EXPECT_EQ(frame.effects.source, effects.source) << "frame " << next;
                        EXPECT_EQ(frame.effects.sourceFrame, effects.sourceFrame);
                        EXPECT_EQ(frame.effects.reversed, effects.reversed) << "frame " << next;
                        EXPECT_FALSE(effects.source && reversed) << "a source after a reversal";
                        shown += frame.shown ? 1 : 0;
                        sourced += frame.effects.source ? 1 : 0;
                        reversed = frame.effects.reversed;
                        ++next;
                    }
                    EXPECT_LE(shown, SHOWN_FRAMES_PER_CALL);
                    EXPECT_LE(sourced, SOURCED_LEVELS_PER_CALL);
                    EXPECT_EQ(call.after.frameCounter, expected.frameCounter);
                    EXPECT_EQ(call.after.sourceActive, expected.sourceActive);
                    state = call.after;
                    // A call ends early only where the next frame breaks one of its limits.
                    if (next <= script.lastFrame &&
                        call.frames.size() < static_cast<std::size_t>(depth) * SWEEPS_PER_CALL) {
                        RunState probe = expected;
                        const FrameEffects following = advanceRunState(probe, scripted(next));
                        EXPECT_TRUE(
                            (written.shown(next) && shown == SHOWN_FRAMES_PER_CALL) ||
                            (following.source && (sourced == SOURCED_LEVELS_PER_CALL || reversed)))
                            << "the call ended before frame " << next << " with room left";
                    }
                }
                EXPECT_EQ(next, script.lastFrame + 1);
            }
        }
    }
}

// A run that stops early, and one of a single frame.
TEST(SweepCallPlan, EndsAtTheLastFrame)
{
    const auto none = [](int) { return Command::none; };
    const auto all = [](int) { return true; };
    EXPECT_EQ(planSweepCall(RunState{}, 0, 0, 4, all, none).frames.size(), 1U);
    const SweepCall call = planSweepCall(
        RunState{}, 0, 2, 4, [](int) { return false; }, none);
    ASSERT_EQ(call.frames.size(), 3U);
    EXPECT_EQ(call.after.frameCounter, 3);
}

}  // namespace
