// The recorder's progress line: the time left and the bar.
#include "record/progress_bar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgressBar, Durations)
{
    struct Case {
        double seconds;
        const char* want;
    } cases[] = {
        {0, "0:00"},     {0.2, "0:01"},     {59.5, "1:00"},    {61, "1:01"},
        {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {-3, "0:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatDuration(c.seconds), c.want);
    }
}

TEST(ProgressBar, Lines)
{
    struct Case {
        int frame;
        int last;
        double rate;
        const char* want;
    } cases[] = {
        {0, 7, 0, "frame 0/7 [===>                    ]  12%  -- frames/s  --:-- left"},
        {599, 1199, 4, "frame 599/1199 [============>           ]  50%  4.0 frames/s  2:30 left"},
        {7, 7, 5, "frame 7/7 [========================] 100%  5.0 frames/s  0:00 left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(formatProgress(c.frame, c.last, c.rate), c.want);
    }
    // The longest line there can be still fits a terminal of 80 columns.
    EXPECT_LT(formatProgress(99998, 99999, 0.01).size(), 80u);
}

}  // namespace
