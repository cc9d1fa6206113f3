// The Halide pipelines of halide_step_generator.cpp as peers: the cube and the older level as
// whole buffers, the output as the older level's interior, on the requested number of threads.
#include "bench/peers/halide_peers.h"

#include "halide_step_avx2_bands.h"
#include "halide_step_avx2_planes.h"
#include "halide_step_avx512_bands.h"
#include "halide_step_avx512_planes.h"

#include <HalideBuffer.h>
#include <HalideRuntime.h>

#include <cstdio>
#include <cstdlib>

namespace {

using Pipeline = int (*)(halide_buffer_t* current, halide_buffer_t* older, halide_buffer_t* next);

void runPipeline(Pipeline pipeline, const float* current, float* other, int n, int threads)
{
    Halide::Runtime::Buffer<const float> whole(current, n, n, n);
    Halide::Runtime::Buffer<float> older(other, n, n, n);
    Halide::Runtime::Buffer<float> interior = older.cropped({{1, n - 2}, {1, n - 2}, {1, n - 2}});
    // Halide's thread pool grows to a larger count at its next parallel loop, but workers it has
    // started keep taking work after the count is lowered: then the pool is shut down, and
    // starts again with the lower count. Peers are stepped one at a time.
    static int poolThreads = 0;
    if (threads < poolThreads) {
        halide_shutdown_thread_pool();
    }
    halide_set_num_threads(threads);
    poolThreads = threads;
    if (const int error = pipeline(whole, older, interior); error != 0) {
        std::fprintf(stderr, "a Halide peer failed with error %d\n", error);
        std::exit(1);
    }
}

bool avx2Supported()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
           __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1");
}

bool avx512Supported()
{
    return avx2Supported() && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
}

// A peer's step: one pipeline, run on the given number of threads.
template <Pipeline pipeline>
void step(const float* current, float* other, int n, int threads)
{
    runPipeline(pipeline, current, other, n, threads);
}

}  // namespace

std::vector<Peer> halidePeers()
{
    return {
        {"halide_avx2", avx2Supported, step<halide_step_avx2_planes>},
        {"halide_avx2_bands", avx2Supported, step<halide_step_avx2_bands>},
        {"halide_avx512", avx512Supported, step<halide_step_avx512_planes>},
        {"halide_avx512_bands", avx512Supported, step<halide_step_avx512_bands>},
    };
}
