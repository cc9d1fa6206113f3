// How the recorder picks its sweep depth as it runs when none is asked for: it times windows
// of frames at single steps and at sweeps, goes on with the faster, and times both again now
// and then, since the speed of a machine shared with other work changes as it runs. Counting
// only: the caller measures the time.
#pragma once

#include <vector>

// The sweep depth timed against single steps: on the 15-core AMD EPYC Zen 4 measured, sweeps
// of 2, 3 and 4 steps ran within the host's noise of each other (docs/performance.md).
constexpr int TRIED_SWEEP_DEPTH = 4;

// Frames in a window of a trial, and trial windows per depth: a trial runs the depths' windows
// in turn, A B A B, so that a change in the machine's speed during it counts against both.
constexpr int TRIAL_WINDOW_FRAMES = 16;
constexpr int TRIAL_WINDOWS_PER_DEPTH = 2;

// Frames run at the faster depth between two trials: the slower depth runs 32 frames in every
// 576, so that a trial costs about 1 % where one depth is 20 % slower.
constexpr int FRAMES_BETWEEN_TRIALS = 512;

class DepthTrials {
public:
    // Trials among depths (each 1 ... MAX_SWEEP_DEPTH); with one depth, that one throughout.
    explicit DepthTrials(std::vector<int> depths);

    // The depth of the next call's sweeps.
    int depth() const;

    // Counts the last call: its frames and the seconds it took. A window ends with the call that
    // fills it.
    void count(int frames, double seconds);

private:
    // Windows in a trial: TRIAL_WINDOWS_PER_DEPTH for each depth.
    int windows() const;

    std::vector<int> depths_;
    std::vector<double> seconds_;  // per depth, in this trial
    std::vector<int> frames_;      // per depth, in this trial
    int window_ = 0;               // the trial's window, or past its last between trials
    int windowFrames_ = 0;         // frames so far in this window, or since the trial
    int chosen_ = 0;               // the depth between trials
};
