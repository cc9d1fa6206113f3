// The one-line progress bar that the recorder keeps on a terminal's stderr.
#pragma once

#include <string>

// "1:05", "12:00", "1:02:03"; seconds are rounded up, so a run with time left never shows 0:00.
std::string formatDuration(double seconds);

// "frame 123/1200 [=====>      ]  10%  4.9 frames/s  3:58 left" after frame has finished, with
// the run ending after lastFrame. The rate is unknown (shown as "--") while framesPerSecond <= 0.
std::string formatProgress(int frame, int lastFrame, double framesPerSecond);
