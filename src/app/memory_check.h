// Whether the system can give a run what it takes, asked before the medium is touched: a run
// that is short of memory would otherwise be killed part-way, or crash inside a library that
// cannot map a thread's stack.
#pragma once

#include "medium/medium.h"

#include <cstdint>
#include <optional>
#include <string>

// What a run takes: resident memory (the medium, the rest of the process, ffmpeg for a film)
// and address space (what the limits of ulimit -v and ulimit -d count).
struct MemoryNeeds {
    std::uint64_t memory = 0;
    std::uint64_t addressSpace = 0;
};

// A limit on the process's address space: its bytes and the shell option that sets it.
struct AddressSpaceLimit {
    std::uint64_t bytes = 0;
    const char* option = "";
};

// What the system gives. A figure that could not be read is absent and refuses nothing.
struct MemoryOffer {
    std::optional<std::uint64_t> available;         // MemAvailable of /proc/meminfo
    std::optional<std::uint64_t> cgroupRoom;        // the least room under a control group's limit
    std::optional<AddressSpaceLimit> addressSpace;  // the lower of RLIMIT_AS and RLIMIT_DATA
};

// The window program, its step on stepThreads threads, on a processor of hardwareThreads, each
// new thread's stack stackBytes: the medium, the libraries and a software renderer, which
// starts threads for each hardware thread; each thread reserves a stack of address space, and
// most of them a malloc arena.
MemoryNeeds windowNeeds(int stepThreads, int hardwareThreads, std::uint64_t stackBytes);

// The recorder: the medium, its libraries and the step's threads; with a film also ffmpeg,
// whose memory counts against the same machine and control group.
MemoryNeeds recorderNeeds(int threads, std::uint64_t stackBytes, bool film);

// The MemAvailable line of the text of /proc/meminfo, in bytes; absent when there is none or it
// does not read as "MemAvailable: <number> kB".
std::optional<std::uint64_t> parseMemAvailable(const std::string& meminfo);

// Reads root + "/proc/meminfo", root + "/proc/self/cgroup" and the memory files of the
// process's control group and of each group above it, under root + "/sys/fs/cgroup" (version 2,
// also its hybrid place "unified") and root + "/sys/fs/cgroup/memory" (version 1). A group's
// room is its limit minus its usage, less the file cache that the kernel takes back first;
// "max" and missing or unreadable files mean no limit. root is "" for this machine.
MemoryOffer readMemoryOffer(const std::string& root);

// One line, "not enough memory: ..." naming what the run needs and what the system gives, when
// the offer falls short of the needs; empty when it does not.
std::string memoryShortage(const MemoryNeeds& needs, const MemoryOffer& offer);

// memoryShortage for this machine and this process's limits.
std::string systemMemoryShortage(const MemoryNeeds& needs);

// When the system is short, prints "<program>: <line>" on stderr and ends the process with
// status 1.
void exitWhenShortOfMemory(const char* program, const MemoryNeeds& needs);

// The processor's hardware threads, and the stack that each new thread gets.
int hardwareThreadCount();
std::uint64_t threadStackBytes();
