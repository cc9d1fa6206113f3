// The recorder's thread count.
#include "record/recorder_threads.h"

int recorderStepThreads(int hardwareThreads, const char* ompNumThreads)
{
    // An empty OMP_NUM_THREADS counts as unset, so 8 hardware threads then give 7.
    if ((ompNumThreads != nullptr && *ompNumThreads != '\0') || hardwareThreads < 2) {
        return 0;
    }
    return hardwareThreads - 1;
}
