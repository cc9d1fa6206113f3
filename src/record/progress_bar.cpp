// The progress bar.
#include "record/progress_bar.h"

#include <cmath>
#include <cstdio>

namespace {

// Formats the progress line as text and prints nothing itself: formatProgress turns a frame number
// and a rate into the bar, the percentage and the time left, the last through formatDuration.
constexpr int BAR_WIDTH = 24;  // characters between the brackets; the line stays under 80

}  // namespace

std::string formatDuration(double seconds)
{
    // Rounding comes before the split into units, so 59.2 becomes 60 and reads 1:00, not 0:60.
    const long long whole = static_cast<long long>(std::ceil(seconds < 0 ? 0 : seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

std::string formatProgress(int frame, int lastFrame, double framesPerSecond)
{
    // Frames count from 0, so both sides gain one: frame 299 of 1199 is 0.25, drawn as 6 '=', the
    // '>' and 17 spaces. At the last frame the '=' fill the bar and the '>' is left out.
    const double done = static_cast<double>(frame + 1) / (lastFrame + 1);
    const int filled = static_cast<int>(done * BAR_WIDTH);
    std::string bar(static_cast<std::size_t>(filled), '=');
    if (filled < BAR_WIDTH) {
        bar += '>';
        bar.append(static_cast<std::size_t>(BAR_WIDTH - filled - 1), ' ');
    }
    char rate[64];
    if (framesPerSecond > 0) {
        std::snprintf(rate, sizeof rate, "%.1f frames/s  %s left", framesPerSecond,
                      formatDuration((lastFrame - frame) / framesPerSecond).c_str());
    } else {
        std::snprintf(rate, sizeof rate, "-- frames/s  --:-- left");
    }
    char line[160];
    std::snprintf(line, sizeof line, "frame %d/%d [%s] %3d%%  %s", frame, lastFrame, bar.c_str(),
                  static_cast<int>(done * 100), rate);
    return line;
}
