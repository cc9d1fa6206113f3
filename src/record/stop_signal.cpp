// The signals that stop a recording.
#include "record/stop_signal.h"

#include <atomic>
#include <csignal>

namespace {

// A lock-free atomic, so that the handler may set it on whatever thread takes the signal while
// the writing thread and main read it.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

void onStopSignal(int signal)
{
    caught.store(signal, std::memory_order_relaxed);
}

}  // namespace

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int stopSignal()
{
    return caught.load(std::memory_order_relaxed);
}
