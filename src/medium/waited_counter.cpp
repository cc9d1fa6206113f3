// The spinning of a wait on a counter.
#include "medium/waited_counter.h"

#include <thread>

namespace {

constexpr int LONGEST_PAUSE_RUN = 64;

// Lets the sibling hardware thread run while this one waits.
void spinPause()
{
#if defined(__x86_64__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

bool Backoff::pause()
{
    const auto now = std::chrono::steady_clock::now();
    if (pauses_ == 0) {
        start_ = now;
        pauses_ = 1;
    }
    if (now - start_ >= budget_) {
        return false;
    }
    for (int k = 0; k < pauses_; ++k) {
        spinPause();
    }
    if (pauses_ < LONGEST_PAUSE_RUN) {
        pauses_ *= 2;
    } else {
        std::this_thread::yield();
    }
    return true;
}
