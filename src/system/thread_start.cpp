// A trial start of threads, before a parallel region is asked for them.
#include "system/thread_start.h"

#include "system/memory_offer.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace {

// The system's limit on threads (/proc/sys/kernel/threads-max), or 0 where it cannot be read.
long systemThreadLimit()
{
    std::ifstream in("/proc/sys/kernel/threads-max");
    long limit = 0;
    if (!(in >> limit) || limit < 0) {
        return 0;
    }
    return limit;
}

// Holds each started thread until every one has started, so that all are alive at once.
void* waitAtGate(void* gate)
{
    std::mutex& held = *static_cast<std::mutex*>(gate);
    held.lock();
    held.unlock();
    return nullptr;
}

}  // namespace

std::string threadStartFailure(int threads)
{
    const long limit = systemThreadLimit();
    if (limit > 0 && threads > limit) {
        return "the system runs at most " + std::to_string(limit) +
               " threads (/proc/sys/kernel/threads-max)";
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, threadStackBytes());
    std::mutex gate;
    gate.lock();
    std::vector<pthread_t> started;
    started.reserve(static_cast<std::size_t>(threads - 1));
    int failure = 0;
    while (static_cast<int>(started.size()) < threads - 1) {
        pthread_t thread;
        failure = pthread_create(&thread, &attributes, waitAtGate, &gate);
        if (failure != 0) {
            break;
        }
        started.push_back(thread);
    }
    gate.unlock();
    for (const pthread_t thread : started) {
        pthread_join(thread, nullptr);
    }
    pthread_attr_destroy(&attributes);
    if (failure != 0) {
        return "the system started " + std::to_string(started.size()) + " of the " +
               std::to_string(threads - 1) + " threads beside this one (" + std::strerror(failure) +
               ")";
    }
    return "";
}
