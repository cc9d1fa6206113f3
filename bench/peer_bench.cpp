// The peers (bench/peers: the update as plain loops, and in Halide for each instruction set) on
// the real medium, stepped back to back as the medium steps, at one thread, all threads and the
// powers of two between: Peer/<peer>/threads:N. A peer is first proved bit-identical to the
// literal update on small cubes of hostile cells; one that differs is reported and not timed.
// After the timing one more step is checked on planes of the medium, as for the kernels.
#include "peer_bench.h"

#include "medium.h"
#include "peers.h"
#include "stencil.h"
#include "stencil_cell.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double INTERIOR_CELLS = double(MEDIUM_SIZE - 2) * (MEDIUM_SIZE - 2) * (MEDIUM_SIZE - 2);

// Cells of 2^60 of both signs, zeros and values below 1: whether the big cells cancel or swallow
// the small ones depends on the order of the sums. Subnormals and magnitudes of 2^-40 to 2^40
// as well when wide is set.
void fillHostile(float* cells, std::size_t count, std::uint32_t seed, bool wide)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, wide ? 6 : 4);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float big = std::ldexp(1.0f, 60);
    for (std::size_t i = 0; i < count; ++i) {
        switch (kind(random)) {
        case 0:
            cells[i] = big;
            break;
        case 1:
            cells[i] = -big;
            break;
        case 2:
            cells[i] = 0.0f;
            break;
        case 5:
            cells[i] = unit(random) * 1e-39f;  // subnormal
            break;
        case 6:
            cells[i] = std::ldexp(unit(random), exponent(random));
            break;
        default:
            cells[i] = unit(random);
            break;
        }
    }
}

// The first cube size, thread count and cell at which the peer differs from the literal update,
// or "" when it matches everywhere. The older level nearly cancels the weighted sum, so that the
// result is the sum's last bits.
std::string peerDifference(const Peer& peer)
{
    for (int n : {5, 19, 40}) {
        const std::size_t cells = std::size_t(n) * n * n;
        std::vector<float> current(cells);
        std::vector<float> hostile(cells);
        fillHostile(current.data(), cells, n, true);
        fillHostile(hostile.data(), cells, 100 + n, true);
        std::vector<float> older = hostile;
        stepCubeReference(current.data(), older.data(), n);
        for (std::size_t i = 0; i < cells; ++i) {
            older[i] += hostile[i];  // now about the weighted sum itself
        }
        std::vector<float> want = older;
        stepCubeReference(current.data(), want.data(), n);
        for (int threads : {1, omp_get_max_threads()}) {
            std::vector<float> got = older;
            peer.step(current.data(), got.data(), n, threads);
            for (std::size_t i = 0; i < cells; ++i) {
                if (std::bit_cast<std::uint32_t>(got[i]) != std::bit_cast<std::uint32_t>(want[i])) {
                    return std::to_string(n) + "^3 cube, " + std::to_string(threads) +
                           (threads == 1 ? " thread" : " threads") + ", cell " + std::to_string(i);
                }
            }
        }
    }
    return "";
}

// ---- The medium in the state the step benchmark prepares ----
// Its helpers live in its own file's anonymous namespace; these are the same, for the peers.

void prepareMedium()
{
    initMedium();
    std::mt19937 random(624);
    std::uniform_int_distribution<int> kind(0, 4);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float big = std::ldexp(1.0f, 60);
    const float kinds[] = {big, -big, 0.0f};
    for (Field* field : {currentField, otherField}) {
        for (int z = 200; z <= 424; ++z) {
            for (int y = 200; y <= 424; ++y) {
                for (int x = 200; x <= 424; ++x) {
                    const int k = kind(random);
                    (*field)[z][y][x] = k < 3 ? kinds[k] : unit(random);
                }
            }
        }
    }
}

// Plane z of the older level as the literal update makes it from current and older.
std::vector<float> literalPlane(const Field& current, const Field& older, int z)
{
    std::vector<float> plane;
    plane.reserve(PLANE_CELLS);
    for (int y = 1; y < MEDIUM_SIZE - 1; ++y) {
        for (int x = 1; x < MEDIUM_SIZE - 1; ++x) {
            const std::ptrdiff_t i = (std::ptrdiff_t(z) * MEDIUM_SIZE + y) * MEDIUM_SIZE + x;
            plane.push_back(
                updatedCell(&current[0][0][0], &older[0][0][0], i, MEDIUM_SIZE, PLANE_CELLS));
        }
    }
    return plane;
}

bool planeMatches(const Field& field, int z, const std::vector<float>& want)
{
    std::size_t k = 0;
    for (int y = 1; y < MEDIUM_SIZE - 1; ++y) {
        for (int x = 1; x < MEDIUM_SIZE - 1; ++x) {
            if (std::bit_cast<std::uint32_t>(field[z][y][x]) !=
                std::bit_cast<std::uint32_t>(want[k++])) {
                return false;
            }
        }
    }
    return true;
}

// Adds to plane z of the older level the value that the update would give it, so that the next
// update of the plane nearly cancels and leaves the last bits of the weighted sums.
void cancelOlderPlane(const Field& current, Field& older, int z)
{
    const std::vector<float> update = literalPlane(current, older, z);
    std::size_t k = 0;
    for (int y = 1; y < MEDIUM_SIZE - 1; ++y) {
        for (int x = 1; x < MEDIUM_SIZE - 1; ++x) {
            older[z][y][x] += update[k++];
        }
    }
}

// Whole planes through the block of prepareMedium.
constexpr int CHECKED_PLANES[] = {312, 200, 424, 311, 257, 201, 423, 313, 390};

// ---- The peers on the medium ----

// One step of the medium with a peer: the roles swap first, as in stepMedium.
void stepMediumWith(const Peer& peer, int threads)
{
    swapFieldRoles();
    peer.step(&(*currentField)[0][0][0], &(*otherField)[0][0][0], MEDIUM_SIZE, threads);
}

void benchPeer(benchmark::State& state, const Peer* peer, int threads)
{
    prepareMedium();
    for (auto _ : state) {
        stepMediumWith(*peer, threads);
    }
    std::vector<std::vector<float>> want;
    for (int z : CHECKED_PLANES) {
        cancelOlderPlane(*otherField, *currentField, z);  // the step swaps the roles first
        want.push_back(literalPlane(*otherField, *currentField, z));
    }
    stepMediumWith(*peer, threads);
    for (std::size_t k = 0; k < want.size(); ++k) {
        if (!planeMatches(*otherField, CHECKED_PLANES[k], want[k])) {
            state.SkipWithError((std::string(peer->name) + " differs from the literal update on "
                                                           "the medium")
                                    .c_str());
            break;
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * INTERIOR_CELLS));
}

}  // namespace

void registerPeerBenchmarks()
{
    const int all = omp_get_max_threads();
    std::vector<int> threadCounts;
    for (int k = 1; k < all; k *= 2) {
        threadCounts.push_back(k);
    }
    threadCounts.push_back(all);
    for (const Peer& peer : stepPeers()) {
        if (!peer.supported()) {
            continue;
        }
        if (const std::string difference = peerDifference(peer); !difference.empty()) {
            std::fprintf(stderr,
                         "step_bench: peer %s differs from the literal update (%s); not timed\n",
                         peer.name, difference.c_str());
            continue;
        }
        for (int threads : threadCounts) {
            const std::string name =
                std::string("Peer/") + peer.name + "/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(name.c_str(), benchPeer, &peer, threads)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}
