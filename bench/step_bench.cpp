// Speed of a frame: the time step on the real medium with every kernel beside the memory floor
// and the literal update, stepCube on smaller cubes, the start-up fill beside a plain
// first-touch fill (medium_bench.cpp); the drawing stages, presenting and a whole frame
// (frame_bench.cpp); at one thread, all threads and counts between. Every benchmark checks what
// it timed, so a fast wrong result cannot look good. The ratios that matter are printed at the
// end (summary.cpp), with peers' benchmarks named Peer/<peer>/threads:N when there are any.
//
// Run from build/, where the font lies:
//   bench/step_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
// Presenting uses SDL's dummy video driver unless SDL_VIDEODRIVER says otherwise.
#include "app/requested_kernel.h"
#include "bench/bench.h"
#include "bench/summary.h"
#if defined(WAVE_BENCH_PEERS)
#include "bench/peer_bench.h"
#endif

#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int allThreads = 1;

std::vector<int> threadCounts()
{
    std::vector<int> counts;
    for (int k = 1; k < allThreads; k *= 2) {
        counts.push_back(k);
    }
    counts.push_back(allThreads);
    return counts;
}

std::vector<int> oneAndAllThreads()
{
    return allThreads > 1 ? std::vector<int>{1, allThreads} : std::vector<int>{1};
}

std::string withThreads(const std::string& name, int threads)
{
    return name + "/threads:" + std::to_string(threads);
}

StencilKernel mediumKernel()
{
    return stencilKernelInUse();
}

int main(int argc, char** argv)
{
    allThreads = omp_get_max_threads();
    // The medium's own benchmarks (the whole frame among them) use the kernel the programs would:
    // WAVE_MEDIUM_KERNEL, or the widest one this processor runs.
    if (const std::string error = useRequestedStencilKernel(); !error.empty()) {
        std::fprintf(stderr, "step_bench: %s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerMediumBenchmarks();
    registerFrameBenchmarks();
    registerSweepBenchmarks();
#if defined(WAVE_BENCH_PEERS)
    registerPeerBenchmarks();
#endif
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!reporter.empty()) {
        prepareMedium();
        printHugePageShare();
        reporter.printSummary();
    }
    benchmark::Shutdown();
    return 0;
}
