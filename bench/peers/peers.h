// Other ways of writing the update, which the benchmark holds the kernels against: each steps
// planes 1..n-2 of an n^3 cube (other = weighted 27-cell sum of current, minus other) on the given
// number of threads and never writes the outer layer.
#pragma once

#include <vector>

struct Peer {
    const char* name;     // as the benchmark names it: Peer/<name>/threads:N
    bool (*supported)();  // whether this processor can run it
    void (*step)(const float* current, float* other, int n, int threads);
};

// Every peer built into the benchmark, supported here or not.
const std::vector<Peer>& stepPeers();

// The plain loops a careful user writes first: plane, row, column, planes in parallel.
void stepPlainLoops(const float* current, float* other, int n, int threads);
