// Whether the system can give a run what it takes, asked before the medium is touched: a run
// that is short of memory would otherwise be killed part-way, or crash inside a library that
// cannot map a thread's stack.
#pragma once

#include "system/memory_offer.h"

#include <cstdint>
#include <string>

// What a run takes: resident memory (the medium, the rest of the process, ffmpeg for a film)
// and address space (what the limits of ulimit -v and ulimit -d count).
struct MemoryNeeds {
    std::uint64_t memory = 0;
    std::uint64_t addressSpace = 0;
};

// The window program, its step on stepThreads threads, on a processor of hardwareThreads, each
// new thread's stack stackBytes: the medium, the libraries and a software renderer, which
// starts threads for each hardware thread; each thread reserves a stack of address space, and
// most of them a malloc arena.
MemoryNeeds windowNeeds(int stepThreads, int hardwareThreads, std::uint64_t stackBytes);

// The recorder: the medium, its libraries and the step's threads, and what its outputs take
// besides (a film's encoder, buffers of whole levels).
MemoryNeeds recorderNeeds(int threads, std::uint64_t stackBytes, const MemoryNeeds& outputs);

// One line, "not enough memory: ..." naming what the run needs and what the system gives, when
// the offer falls short of the needs; empty when it does not.
std::string memoryShortage(const MemoryNeeds& needs, const MemoryOffer& offer);

// memoryShortage for this machine and this process's limits.
std::string systemMemoryShortage(const MemoryNeeds& needs);

// When the system is short, prints "<program>: <line>" on stderr and ends the process with
// status 1.
void exitWhenShortOfMemory(const char* program, const MemoryNeeds& needs);
