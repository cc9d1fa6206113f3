// The peers the benchmark knows.
#include "bench/peers/peers.h"

#if defined(WAVE_HALIDE_PEERS)
#include "bench/peers/halide_peers.h"
#endif

namespace {

bool always()
{
    return true;
}

}  // namespace

const std::vector<Peer>& stepPeers()
{
    // Built on the first call and never changed after, since registered benchmarks keep pointers
    // to its elements.
    static const std::vector<Peer> peers = [] {
        // The plain loops stay at the front, where the peers' test expects them.
        std::vector<Peer> all = {{"loops", always, stepPlainLoops}};
#if defined(WAVE_HALIDE_PEERS)
        const std::vector<Peer> halide = halidePeers();
        all.insert(all.end(), halide.begin(), halide.end());
#endif
        return all;
    }();
    return peers;
}
