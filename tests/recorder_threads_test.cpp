// The recorder's thread count: one hardware thread left to the frames' presenter.
#include "record/recorder_threads.h"

#include <gtest/gtest.h>

TEST(RecorderThreads, AllButThePresentersUnlessTheEnvironmentSays)
{
    struct Case {
        int hardware;
        const char* ompNumThreads;
        int want;  // 0: OpenMP's own count stands
    } cases[] = {
        {15, nullptr, 14}, {15, "", 14},  {2, nullptr, 1}, {1, nullptr, 0},
        {0, nullptr, 0},   {15, "15", 0}, {15, "4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hardware) + " " +
                     (c.ompNumThreads ? c.ompNumThreads : "unset"));
        EXPECT_EQ(recorderStepThreads(c.hardware, c.ompNumThreads), c.want);
    }
}
