// The medium's benchmarks: the memory floor, the time step with every kernel, the literal
// update, stepCube on smaller cubes, and start-up's fill beside a plain first-touch fill.
#include "bench/bench.h"
#include "medium/stencil.h"
#include "tests/support.h"

#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

float* cellsOf(Field& field)
{
    return &field[0][0][0];
}

void stepMediumWith(StencilKernel kernel)
{
    swapFieldRoles();
    stepCubeWith(kernel, cellsOf(*currentField), cellsOf(*otherField), MEDIUM_SIZE, 1,
                 MEDIUM_SIZE - 1);
}

std::string stepName(StencilKernel kernel, int threads)
{
    return withThreads(std::string("StepMedium/") + stencilKernelName(kernel), threads);
}

namespace {

bool mediumReady = false;

// Gives both arrays back to the kernel: their next touch faults in fresh zero pages.
void dropMedium()
{
    madvise(&firstField, sizeof(Field), MADV_DONTNEED);
    madvise(&secondField, sizeof(Field), MADV_DONTNEED);
    forgetMedium();
}

// ---- The memory floor: one pass that reads one level and reads and rewrites the other ----

// Handed out in pieces of 256 KB as threads come free, like the step's work, so that a slower
// or busier core does not hold the pass back.
void memoryFloorPass(const float* current, float* other)
{
#pragma omp parallel for schedule(dynamic, 65536)
    for (std::size_t i = 0; i < MEDIUM_CELLS; ++i) {
        other[i] = current[i] - other[i];
    }
}

void benchMemoryFloor(benchmark::State& state, int threads)
{
    prepareMedium();
    const ThreadCount count(threads);
    const float* current = cellsOf(*currentField);
    float* other = cellsOf(*otherField);
    const std::size_t probe = MEDIUM_CELLS / 2 + 312;
    for (auto _ : state) {
        const float want = current[probe] - other[probe];
        memoryFloorPass(current, other);
        if (!sameBits(other[probe], want)) {
            state.SkipWithError("the floor pass computed a wrong cell");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 3 * std::int64_t(sizeof(Field)));
    forgetMedium();  // the pass leaves no level of the medium behind
}

// ---- The time step ----

// Steps back to back, as the frame loop does: a pause between steps lets the processor cool and
// the next step look faster than it is. One more step is checked after the timing, on planes
// whose other level is set to nearly cancel the update.
void benchStepMedium(benchmark::State& state, StencilKernel kernel, int threads)
{
    prepareMedium();
    const ThreadCount count(threads);
    for (auto _ : state) {
        stepMediumWith(kernel);
    }
    const LiteralPlanes want(CHECKED_PLANES, LiteralPlanes::Roles::asTheNextStepSees);
    stepMediumWith(kernel);
    if (const std::string wrong = want.firstDifference(*otherField); !wrong.empty()) {
        state.SkipWithError(("the step differs from the literal update at " + wrong).c_str());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * INTERIOR_CELLS));
}

// One thread by its nature. Each timed update is checked on one whole plane, set beforehand to
// nearly cancel the update.
void benchLiteralUpdate(benchmark::State& state)
{
    prepareMedium();
    for (auto _ : state) {
        state.PauseTiming();
        const int z = CHECKED_PLANES[state.iterations() % CHECKED_PLANES.size()];
        const LiteralPlanes want({z});
        state.ResumeTiming();
        stepCubeReference(cellsOf(*currentField), cellsOf(*otherField), MEDIUM_SIZE);
        if (const std::string wrong = want.firstDifference(*otherField); !wrong.empty()) {
            state.SkipWithError(("the literal update computed " + wrong).c_str());
            break;
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * INTERIOR_CELLS));
}

// stepCube on an n^3 cube of hostile cells; after timing, one more step is compared with
// the literal update, on an other level set to nearly cancel it, as for the medium.
void benchStepCube(benchmark::State& state, int n, int threads)
{
    const ThreadCount count(threads);
    const std::vector<float> current = hostileCube(n, n);
    std::vector<float> other = hostileCube(n, n + 1);
    const std::vector<float> start = other;
    for (auto _ : state) {
        stepCube(current.data(), other.data(), n, 1, n - 1);
        benchmark::ClobberMemory();
    }
    const std::vector<float> cancelling = nearlyCancellingLevel(current, start, n);
    std::vector<float> want = cancelling;
    stepCubeReference(current.data(), want.data(), n);
    other = cancelling;
    stepCube(current.data(), other.data(), n, 1, n - 1);
    if (!firstBitDifference(other, want).empty()) {
        state.SkipWithError("stepCube differs from the literal update");
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * double(n - 2) * (n - 2) * (n - 2)));
}

// ---- Start-up: initMedium beside a plain parallel first-touch fill of two fresh arrays ----

void benchInitMedium(benchmark::State& state, int threads)
{
    const ThreadCount count(threads);
    for (auto _ : state) {
        state.PauseTiming();
        dropMedium();
        state.ResumeTiming();
        initMedium();
    }
    if (!sameBits(firstField[1][1][1], INITIAL_CELL_VALUE) ||
        !sameBits(secondField[623][623][623], INITIAL_CELL_VALUE) || firstField[0][5][5] != 0.0f) {
        state.SkipWithError("initMedium wrote the wrong start values");
    }
    state.SetBytesProcessed(state.iterations() * 2 * std::int64_t(sizeof(Field)));
}

// Two fresh anonymous arrays of one Field each, on 2 MiB boundaries, advised for huge pages.
class FreshArrays {
public:
    FreshArrays()
    {
        for (float*& array : arrays_) {
            void* mapping = mmap(nullptr, MAPPED_BYTES, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapping == MAP_FAILED) {
                std::fprintf(stderr, "step_bench: cannot map %zu bytes\n", MAPPED_BYTES);
                std::exit(1);
            }
            mappings_.push_back(mapping);
            const auto address = reinterpret_cast<std::uintptr_t>(mapping);
            const std::uintptr_t aligned =
                (address + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
            array = reinterpret_cast<float*>(aligned);
            madvise(array, sizeof(Field), MADV_HUGEPAGE);
        }
    }
    ~FreshArrays()
    {
        for (void* mapping : mappings_) {
            munmap(mapping, MAPPED_BYTES);
        }
    }
    FreshArrays(const FreshArrays&) = delete;
    FreshArrays& operator=(const FreshArrays&) = delete;

    float* first() const { return arrays_[0]; }
    float* second() const { return arrays_[1]; }

private:
    static constexpr std::size_t MAPPED_BYTES = sizeof(Field) + HUGE_PAGE_BYTES;
    float* arrays_[2] = {};
    std::vector<void*> mappings_;
};

void benchFirstTouchFill(benchmark::State& state, int threads)
{
    dropMedium();  // keeps the peak at two levels' worth of memory
    const ThreadCount count(threads);
    for (auto _ : state) {
        state.PauseTiming();
        {
            const FreshArrays arrays;
            float* first = arrays.first();
            float* second = arrays.second();
            state.ResumeTiming();
#pragma omp parallel for schedule(static)
            for (int z = 0; z < MEDIUM_SIZE; ++z) {
                for (std::size_t i = std::size_t(z) * PLANE_CELLS;
                     i < std::size_t(z + 1) * PLANE_CELLS; ++i) {
                    first[i] = INITIAL_CELL_VALUE;
                    second[i] = INITIAL_CELL_VALUE;
                }
            }
            state.PauseTiming();
            if (!sameBits(first[MEDIUM_CELLS - 1], INITIAL_CELL_VALUE)) {
                state.SkipWithError("the fill missed a cell");
            }
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 2 * std::int64_t(sizeof(Field)));
}

}  // namespace

void prepareMedium()
{
    if (mediumReady) {
        return;
    }
    initMedium();
    fillHostileBlock(200, 424, 624);
    mediumReady = true;
}

void forgetMedium()
{
    mediumReady = false;
}

void registerMediumBenchmarks()
{
    for (int threads : threadCounts()) {
        registerTimed(withThreads("MemoryFloor", threads), benchMemoryFloor, threads);
        for (StencilKernel kernel : supportedStencilKernels()) {
            registerTimed(stepName(kernel, threads), benchStepMedium, kernel, threads);
        }
    }
    registerTimed("LiteralUpdate", benchLiteralUpdate);
    for (int n : {64, 128, 256}) {
        for (int threads : oneAndAllThreads()) {
            registerTimed(withThreads("StepCube/" + std::to_string(n), threads), benchStepCube, n,
                          threads);
        }
    }
    for (int threads : oneAndAllThreads()) {
        registerTimed(withThreads("FirstTouchFill", threads), benchFirstTouchFill, threads);
        registerTimed(withThreads("InitMedium", threads), benchInitMedium, threads);
    }
}
