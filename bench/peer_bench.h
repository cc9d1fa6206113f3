// The peers' benchmarks, built with -DWAVE_BENCH_PEERS=ON.
#pragma once

// Registers Peer/<peer>/threads:N for every peer this processor supports that matches the
// literal update, at 1 thread, all threads (omp_get_max_threads()) and the powers of two between.
void registerPeerBenchmarks();
