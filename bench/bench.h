// What the benchmark's files share: the thread counts and names of the benchmarks, the kernels
// to time, and the real medium in a known state.
#pragma once

#include "medium/kernel_catalogue.h"
#include "medium/medium.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

constexpr double INTERIOR_CELLS = double(MEDIUM_SIZE - 2) * (MEDIUM_SIZE - 2) * (MEDIUM_SIZE - 2);
constexpr std::size_t MEDIUM_CELLS = std::size_t(MEDIUM_SIZE) * MEDIUM_SIZE * MEDIUM_SIZE;

// omp_get_max_threads() at start: OMP_NUM_THREADS, or every hardware thread.
extern int allThreads;

// 1, 2, 4, 8, ... below allThreads, then allThreads: each count once.
std::vector<int> threadCounts();

// 1 and allThreads, once each.
std::vector<int> oneAndAllThreads();

// "name/threads:N".
std::string withThreads(const std::string& name, int threads);

// The first cell of a level, as the kernels take it.
float* cellsOf(Field& field);

// stepMedium with the given kernel.
void stepMediumWith(StencilKernel kernel);

// "StepMedium/<kernel>/threads:N".
std::string stepName(StencilKernel kernel, int threads);

// The kernel stepMedium, and so the frame, steps with: WAVE_MEDIUM_KERNEL, or the widest.
StencilKernel mediumKernel();

// Registers a benchmark timed by the wall clock, in milliseconds.
template <typename Function, typename... Arguments>
void registerTimed(const std::string& name, Function function, Arguments... arguments)
{
    benchmark::RegisterBenchmark(name.c_str(), function, arguments...)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// The medium as initMedium leaves it, with a block of cells of 2^60 of both signs, zeros and
// values below 1 around the centre in both levels; whether the big cells cancel or swallow the
// small ones depends on the order of the sums, so a kernel that adds in another order cannot
// pass on these cells, nor on what the steps make of them. Made again only after
// forgetMedium.
void prepareMedium();

// Whole planes through the block of prepareMedium, where a step is checked after its timing.
inline const std::vector<int> CHECKED_PLANES = {312, 200, 424, 311, 257, 201, 423, 313, 390};

// Says that the medium no longer holds what prepareMedium made.
void forgetMedium();

void registerMediumBenchmarks();
void registerFrameBenchmarks();

// The depths SweepMedium is timed at.
inline const std::vector<int> SWEEP_BENCH_DEPTHS = {2, 3, 4, 6, 8};
// "SweepMedium/<kernel>/depth:D/threads:N".
std::string sweepName(StencilKernel kernel, int depth, int threads);
void registerSweepBenchmarks();
