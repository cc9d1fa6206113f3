// The recorder's trials of single steps against sweeps: the order of the trial's windows, the
// depth it goes on with, the next trial, and a single depth that never changes.
#include "app/depth_trials.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The depths of the calls that cover frames frames, each call of depth frames taking singleStep
// seconds a frame at depth 1 and swept seconds a frame at TRIED_SWEEP_DEPTH.
std::vector<int> depthsRun(DepthTrials& trials, int frames, double singleStep, double swept)
{
    std::vector<int> depths;
    for (int done = 0; done < frames;) {
        const int depth = trials.depth();
        depths.push_back(depth);
        trials.count(depth, depth * (depth == 1 ? singleStep : swept));
        done += depth;
    }
    return depths;
}

// The depths of a trial's windows: 16 single steps, then 4 sweeps of 4, twice.
std::vector<int> trialDepths()
{
    std::vector<int> depths;
    for (int round = 0; round < TRIAL_WINDOWS_PER_DEPTH; ++round) {
        depths.insert(depths.end(), TRIAL_WINDOW_FRAMES, 1);
        depths.insert(depths.end(), TRIAL_WINDOW_FRAMES / TRIED_SWEEP_DEPTH, TRIED_SWEEP_DEPTH);
    }
    return depths;
}

TEST(DepthTrials, GoesOnWithTheFasterAndTriesBothAgainLater)
{
    struct Case {
        std::string name;
        double singleStep;  // seconds a frame
        double swept;
        int chosen;
    } cases[] = {
        {"sweeps faster", 0.040, 0.030, TRIED_SWEEP_DEPTH},
        {"single steps faster", 0.030, 0.040, 1},
        {"equal: single steps", 0.03125, 0.03125, 1},
    };
    const int trialFrames = 2 * TRIAL_WINDOWS_PER_DEPTH * TRIAL_WINDOW_FRAMES;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DepthTrials trials({1, TRIED_SWEEP_DEPTH});
        for (int trial = 0; trial < 2; ++trial) {
            EXPECT_EQ(depthsRun(trials, trialFrames, c.singleStep, c.swept), trialDepths());
            const std::vector<int> between =
                depthsRun(trials, FRAMES_BETWEEN_TRIALS, c.singleStep, c.swept);
            EXPECT_EQ(between, std::vector<int>(FRAMES_BETWEEN_TRIALS / c.chosen, c.chosen));
        }
    }
}

TEST(DepthTrials, TheMachineSlowingDuringATrialCountsAgainstBoth)
{
    // Single steps take 30 ms a frame, sweeps 25 ms, and the machine runs at half speed from
    // the trial's second round of windows on: sweeps still win.
    DepthTrials trials({1, TRIED_SWEEP_DEPTH});
    int frames = 0;
    while (frames < 2 * TRIAL_WINDOWS_PER_DEPTH * TRIAL_WINDOW_FRAMES) {
        const int depth = trials.depth();
        const double slow = frames >= 2 * TRIAL_WINDOW_FRAMES ? 2.0 : 1.0;
        trials.count(depth, depth * slow * (depth == 1 ? 0.030 : 0.025));
        frames += depth;
    }
    EXPECT_EQ(trials.depth(), TRIED_SWEEP_DEPTH);
}

TEST(DepthTrials, OneDepthThroughout)
{
    for (int depth : {1, 3, 8}) {
        DepthTrials trials({depth});
        for (int sweep = 0; sweep < 200; ++sweep) {
            ASSERT_EQ(trials.depth(), depth);
            trials.count(depth, sweep % 2 == 0 ? 1.0 : 0.001);
        }
    }
}

}  // namespace
