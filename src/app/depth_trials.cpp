// The recorder's trials of single steps against sweeps.
#include "app/depth_trials.h"

#include <cstddef>
#include <utility>

DepthTrials::DepthTrials(std::vector<int> depths)
    : depths_(std::move(depths)),
      seconds_(depths_.size(), 0.0),
      frames_(depths_.size(), 0),
      chosen_(depths_.front())
{
}

int DepthTrials::windows() const
{
    return TRIAL_WINDOWS_PER_DEPTH * static_cast<int>(depths_.size());
}

int DepthTrials::depth() const
{
    if (depths_.size() > 1 && window_ < windows()) {
        return depths_[static_cast<std::size_t>(window_) % depths_.size()];
    }
    return chosen_;
}

void DepthTrials::count(int frames, double seconds)
{
    if (depths_.size() < 2) {
        return;
    }
    windowFrames_ += frames;
    if (window_ >= windows()) {
        // Between trials: the next starts after FRAMES_BETWEEN_TRIALS.
        if (windowFrames_ >= FRAMES_BETWEEN_TRIALS) {
            window_ = 0;
            windowFrames_ = 0;
            seconds_.assign(depths_.size(), 0.0);
            frames_.assign(depths_.size(), 0);
        }
        return;
    }
    const std::size_t at = static_cast<std::size_t>(window_) % depths_.size();
    seconds_[at] += seconds;
    frames_[at] += frames;
    if (windowFrames_ < TRIAL_WINDOW_FRAMES) {
        return;
    }
    windowFrames_ = 0;
    if (++window_ < windows()) {
        return;
    }
    // The trial is over: the depth with the least time a frame, the first of equals.
    std::size_t best = 0;
    for (std::size_t k = 1; k < depths_.size(); ++k) {
        if (seconds_[k] * frames_[best] < seconds_[best] * frames_[k]) {
            best = k;
        }
    }
    chosen_ = depths_[best];
}
