// The signals that stop a recording, and the second one that ends it at once.
#include "record/stop_signal.h"

#include "record/record_options.h"
#include "system/output_files.h"

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// Lock-free atomics, so that the handler may set them on whatever thread takes the signal
// while the run's threads read them.
std::atomic<int> caught{0};
std::atomic<int> signalsCaught{0};
std::atomic<int> lastCaught{0};
std::atomic<pid_t> childGroup{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

// Posted by the handler at the second signal: sem_post is safe in a handler, and the thread
// that waits on it may take locks and remove files, which a handler may not.
sem_t second;

void onStopSignal(int signal)
{
    int none = 0;
    caught.compare_exchange_strong(none, signal, std::memory_order_relaxed);
    lastCaught.store(signal, std::memory_order_relaxed);
    // Counted, not compared, so that two signals that two threads take at once count twice.
    if (signalsCaught.fetch_add(1, std::memory_order_relaxed) == 1) {
        sem_post(&second);
    }
}

// Waits for a second signal, then ends the recorder within the moment, whatever its other
// threads are doing (an fsync, a wait for ffmpeg): ffmpeg's group is killed and every
// temporary file removed, so that no final name holds a half-written file.
void* endAtSecondSignal(void*)
{
    while (sem_wait(&second) != 0 && errno == EINTR) {
    }
    if (const pid_t group = childGroup.load(); group > 0) {
        kill(-group, SIGKILL);
    }
    removeEveryTemporaryAndStop();
    // Over the progress line when there is one, as the recorder's own lines go.
    const std::string line =
        std::string(isatty(STDERR_FILENO) == 1 ? "\r\033[K" : "") + RECORDER_NAME +
        ": interrupted again, so stopped at once; only the files already finished stay\n";
    const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    static_cast<void>(written);
    _exit(128 + lastCaught.load());
}

// The thread's stack: it calls little, and a run's address space is counted closely.
constexpr std::size_t WATCH_STACK_BYTES = 256 * 1024;

}  // namespace

void catchStopSignals()
{
    sem_init(&second, 0, 0);
    // SA_RESTART: a call that the signal interrupts resumes, as stdio and libpng expect; none
    // of the run's calls needs to see the signal, which each frame reads from stopSignal.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string watchForSecondSignal()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, WATCH_STACK_BYTES);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, endAtSecondSignal, nullptr);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        return std::string("cannot start a thread: ") + std::strerror(error);
    }
    return {};
}

int stopSignal()
{
    return caught.load(std::memory_order_relaxed);
}

void setChildGroup(pid_t group)
{
    childGroup.store(group);
}
