// The sweep's benchmark: SweepMedium per kernel, depth and thread count, each checked against
// the same single steps before it is timed.
#include "app/sweep_call_plan.h"
#include "bench/bench.h"
#include "medium/stencil.h"
#include "medium/sweep.h"
#include "tests/support.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Sweeps of depth levels in the checks, one call: two, so that the second's tiles start while
// the first's still run.
constexpr int CHECKED_SWEEPS = 2;

// Whether CHECKED_SWEEPS sweeps of depth levels leave the checked planes of both arrays, and
// the roles, as the same single steps do. Keeps a copy of the medium meanwhile (1.9 GB) and puts
// it back after.
std::string sweepDifference(StencilKernel kernel, int depth)
{
    std::vector<float> first(cellsOf(firstField), cellsOf(firstField) + MEDIUM_CELLS);
    std::vector<float> second(cellsOf(secondField), cellsOf(secondField) + MEDIUM_CELLS);
    Field* const current = currentField;
    auto planes = [] {
        std::vector<float> cells;
        for (int z : CHECKED_PLANES) {
            for (Field* field : {&firstField, &secondField}) {
                cells.insert(cells.end(), &(*field)[z][0][0], &(*field)[z + 1][0][0]);
            }
        }
        return cells;
    };
    for (int step = 0; step < CHECKED_SWEEPS * depth; ++step) {
        stepMediumWith(kernel);
    }
    const std::vector<float> want = planes();
    Field* const wantCurrent = currentField;
    std::memcpy(cellsOf(firstField), first.data(), first.size() * sizeof(float));
    std::memcpy(cellsOf(secondField), second.data(), second.size() * sizeof(float));
    currentField = current;
    otherField = current == &firstField ? &secondField : &firstField;
    sweepMediumWith(kernel, std::vector<SweepLevel>(CHECKED_SWEEPS * depth), depth);
    const std::vector<float> got = planes();
    std::string difference;
    if (currentField != wantCurrent) {
        difference = "the roles";
    } else if (std::memcmp(got.data(), want.data(), got.size() * sizeof(float)) != 0) {
        difference = "a checked plane";
    }
    std::memcpy(cellsOf(firstField), first.data(), first.size() * sizeof(float));
    std::memcpy(cellsOf(secondField), second.data(), second.size() * sizeof(float));
    currentField = current;
    otherField = current == &firstField ? &secondField : &firstField;
    return difference;
}

// Sweeps back to back as the recorder runs them; an iteration is one call of SWEEPS_PER_CALL
// sweeps of depth steps, the items their cell updates.
void benchSweepMedium(benchmark::State& state, StencilKernel kernel, int depth, int threads)
{
    prepareMedium();
    const ThreadCount count(threads);
    if (const std::string wrong = sweepDifference(kernel, depth); !wrong.empty()) {
        state.SkipWithError(("the sweep differs from single steps in " + wrong).c_str());
        return;
    }
    const std::vector<SweepLevel> levels(static_cast<std::size_t>(SWEEPS_PER_CALL) * depth);
    for (auto _ : state) {
        sweepMediumWith(kernel, levels, depth);
    }
    state.SetItemsProcessed(
        std::int64_t(state.iterations() * SWEEPS_PER_CALL * depth * INTERIOR_CELLS));
    state.counters["depth"] = depth;
}

}  // namespace

std::string sweepName(StencilKernel kernel, int depth, int threads)
{
    return withThreads(
        std::string("SweepMedium/") + stencilKernelName(kernel) + "/depth:" + std::to_string(depth),
        threads);
}

void registerSweepBenchmarks()
{
    for (int threads : threadCounts()) {
        for (StencilKernel kernel : supportedStencilKernels()) {
            for (int depth : SWEEP_BENCH_DEPTHS) {
                registerTimed(sweepName(kernel, depth, threads), benchSweepMedium, kernel, depth,
                              threads);
            }
        }
    }
}
