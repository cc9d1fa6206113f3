// Whether the system can give a run what it takes: the medium and the rest of each program
// against what the system offers, and the line that refuses a run.
#include "app/memory_check.h"

#include "app/sweep_call_plan.h"
#include "medium/medium.h"
#include "medium/source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uint64_t MIB = 1024 * 1024;

// Beyond the medium: the window program's libraries and its software renderer's buffers; the
// recorder's own, its outputs counting theirs (ffmpeg for a film, a copy of a whole level), and
// its sweeps' buffers: the gathered slices in which the frames shown wait to be drawn (twice a
// call's shown frames) and the source's impulses of a call's levels (measured: docs/memory.md).
constexpr std::uint64_t WINDOW_OTHER_MEMORY = 128 * MIB;
constexpr std::uint64_t SOURCE_BLOCK_CELLS =
    static_cast<std::uint64_t>(SOURCE_WAVELENGTH) * SOURCE_WAVELENGTH * SOURCE_WAVELENGTH;
constexpr std::uint64_t SWEEP_BUFFER_MEMORY =
    SLICE_BUFFERS * PLANE_CELLS * sizeof(float) +
    SOURCED_LEVELS_PER_CALL * SOURCE_BLOCK_CELLS * sizeof(double);
constexpr std::uint64_t RECORDER_OTHER_MEMORY = 32 * MIB + SWEEP_BUFFER_MEMORY;

// Address space beyond the medium and the threads: the libraries, for the window with a
// software renderer's code generator, whose threads (two for each hardware thread) each take a
// stack, and one of them per hardware thread a malloc arena (measured: docs/memory.md).
constexpr std::uint64_t WINDOW_LIBRARY_ADDRESS_SPACE = 384 * MIB;
// The recorder's libraries and the deepest sweep's buffers (measured: docs/memory.md).
constexpr std::uint64_t RECORDER_LIBRARY_ADDRESS_SPACE = 96 * MIB;
// The address space that the C library reserves for a thread that allocates: one heap.
constexpr std::uint64_t MALLOC_ARENA_BYTES = 64 * MIB;
// The recorder's thread that draws and writes the frames: a stack, and a heap whose first
// reservation takes twice its size while the C library aligns it.
constexpr std::uint64_t PRESENTER_ARENA_BYTES = 2 * MALLOC_ARENA_BYTES;

// Bytes in GB with two decimals: what a run needs rounded up, what the system gives down, so
// that a refusal never shows two equal figures.
enum class Rounding { up, down, nearest };

std::string gigabytes(std::uint64_t bytes, Rounding rounding)
{
    const double hundredths = static_cast<double>(bytes) / 1e7;
    const double shown = (rounding == Rounding::up     ? std::ceil(hundredths)
                          : rounding == Rounding::down ? std::floor(hundredths)
                                                       : std::round(hundredths)) /
                         100;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f GB", shown);
    return text;
}

}  // namespace

MemoryNeeds windowNeeds(int stepThreads, int hardwareThreads, std::uint64_t stackBytes)
{
    const std::uint64_t step = static_cast<std::uint64_t>(std::max(stepThreads, 1));
    const std::uint64_t hardware = static_cast<std::uint64_t>(std::max(hardwareThreads, 1));
    const std::uint64_t stacks = (step + 2 * hardware + 1) * stackBytes;
    const std::uint64_t arenas = (step + hardware) * MALLOC_ARENA_BYTES;
    return {MEDIUM_BYTES + WINDOW_OTHER_MEMORY,
            MEDIUM_BYTES + WINDOW_LIBRARY_ADDRESS_SPACE + stacks + arenas};
}

MemoryNeeds recorderNeeds(int threads, std::uint64_t stackBytes, const MemoryNeeds& outputs)
{
    const std::uint64_t threadCount = static_cast<std::uint64_t>(std::max(threads, 1));
    return {MEDIUM_BYTES + RECORDER_OTHER_MEMORY + outputs.memory,
            MEDIUM_BYTES + RECORDER_LIBRARY_ADDRESS_SPACE + (threadCount + 1) * stackBytes +
                PRESENTER_ARENA_BYTES + outputs.addressSpace};
}

std::string memoryShortage(const MemoryNeeds& needs, const MemoryOffer& offer)
{
    const std::string need = "the run needs " + gigabytes(needs.memory, Rounding::up) + " (" +
                             gigabytes(MEDIUM_BYTES, Rounding::nearest) + " of it for the medium)";
    if (offer.available && *offer.available < needs.memory &&
        (!offer.cgroupRoom || *offer.available <= *offer.cgroupRoom)) {
        return "not enough memory: " + need + ", the system has " +
               gigabytes(*offer.available, Rounding::down) + " available";
    }
    if (offer.cgroupRoom && *offer.cgroupRoom < needs.memory) {
        return "not enough memory: " + need + ", its control group allows " +
               gigabytes(*offer.cgroupRoom, Rounding::down) + " more";
    }
    if (offer.addressSpace && offer.addressSpace->bytes < needs.addressSpace) {
        return "not enough address space: the run needs " +
               gigabytes(needs.addressSpace, Rounding::up) + ", the limit set with " +
               offer.addressSpace->option + " allows " +
               gigabytes(offer.addressSpace->bytes, Rounding::down);
    }
    return {};
}

std::string systemMemoryShortage(const MemoryNeeds& needs)
{
    MemoryOffer offer = readMemoryOffer("");
    offer.addressSpace = processAddressSpaceLimit();
    return memoryShortage(needs, offer);
}

void exitWhenShortOfMemory(const char* program, const MemoryNeeds& needs)
{
    const std::string shortage = systemMemoryShortage(needs);
    if (!shortage.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, shortage.c_str());
        std::exit(1);
    }
}
