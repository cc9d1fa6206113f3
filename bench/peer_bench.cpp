// The peers (bench/peers: the update as plain loops, and in Halide for each instruction set) on
// the real medium, stepped back to back as the medium steps, at one thread, all threads and the
// powers of two between: Peer/<peer>/threads:N. A peer is first proved bit-identical to the
// literal update on small cubes of hostile cells; one that differs is reported and not timed.
// After the timing one more step is checked on planes of the medium, as for the kernels.
#include "bench/peer_bench.h"

#include "bench/bench.h"
#include "bench/peers/peers.h"
#include "medium/stencil.h"
#include "tests/support.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The first cube size, thread count and cell at which the peer differs from the literal update,
// or "" when it matches everywhere. The older level nearly cancels the weighted sum, so that the
// result is the sum's last bits.
std::string peerDifference(const Peer& peer)
{
    for (int n : {5, 19, 40}) {
        const std::vector<float> current = hostileCube(n, n);
        const std::vector<float> older = nearlyCancellingLevel(current, hostileCube(n, 100 + n), n);
        std::vector<float> want = older;
        stepCubeReference(current.data(), want.data(), n);
        for (int threads : oneAndAllThreads()) {
            std::vector<float> got = older;
            peer.step(current.data(), got.data(), n, threads);
            if (const std::string cell = firstBitDifference(got, want); !cell.empty()) {
                return std::to_string(n) + "^3 cube, " + std::to_string(threads) +
                       (threads == 1 ? " thread" : " threads") + ", " + cell;
            }
        }
    }
    return "";
}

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
    const LiteralPlanes want(CHECKED_PLANES, LiteralPlanes::Roles::asTheNextStepSees);
    stepMediumWith(*peer, threads);
    if (const std::string wrong = want.firstDifference(*otherField); !wrong.empty()) {
        state.SkipWithError(
            (std::string(peer->name) + " differs from the literal update at " + wrong).c_str());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * INTERIOR_CELLS));
}

}  // namespace

void registerPeerBenchmarks()
{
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
        for (int threads : threadCounts()) {
            registerTimed(withThreads(std::string("Peer/") + peer.name, threads), benchPeer, &peer,
                          threads);
        }
    }
}
