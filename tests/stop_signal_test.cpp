// The recorder's stop signals: a Ctrl+C that lands in a write resumes it, as stdio and libpng
// need, and is noted for the run to read.
#include "record/stop_signal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the kernel says the thread waits in ("pipe_write", "anon_pipe_write"), or "".
std::string waitingIn(pid_t thread)
{
    std::ifstream wchan("/proc/self/task/" + std::to_string(thread) + "/wchan");
    std::string where;
    std::getline(wchan, where);
    return where;
}

// A full pipe, then a write through stdio that must block with nothing written: the signal
// lands in it. Only one signal, since a second would end the test's process.
TEST(StopSignal, AWriteThatTheSignalInterruptsResumes)
{
    catchStopSignals();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::vector<char> bytes(4096, 'x');
    std::size_t queued = 0;
    for (ssize_t n; (n = write(ends[1], bytes.data(), bytes.size())) > 0;) {
        queued += static_cast<std::size_t>(n);
    }
    ASSERT_EQ(errno, EAGAIN);
    fcntl(ends[1], F_SETFL, 0);

    std::atomic<pid_t> writer{0};
    std::size_t written = 0;
    bool failed = false;
    std::thread writing([&] {
        std::FILE* file = fdopen(ends[1], "w");
        setvbuf(file, nullptr, _IONBF, 0);
        writer = gettid();
        written = std::fwrite(bytes.data(), 1, bytes.size(), file);
        failed = std::ferror(file) != 0;
        std::fclose(file);
    });
    while (writer == 0 || waitingIn(writer).find("pipe_write") == std::string::npos) {
        std::this_thread::yield();
    }
    pthread_kill(writing.native_handle(), SIGINT);
    while (stopSignal() == 0) {
        std::this_thread::yield();
    }
    std::vector<char> drained(65536);
    std::size_t read = 0;
    for (ssize_t n; (n = ::read(ends[0], drained.data(), drained.size())) > 0;) {
        read += static_cast<std::size_t>(n);
    }
    writing.join();
    close(ends[0]);
    EXPECT_EQ(stopSignal(), SIGINT);
    EXPECT_EQ(written, bytes.size());
    EXPECT_FALSE(failed);
    EXPECT_EQ(read, queued + bytes.size());
}

}  // namespace
