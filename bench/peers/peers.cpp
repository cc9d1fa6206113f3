// The peers the benchmark knows.
#include "peers.h"

#include "halide_peers.h"

namespace {

bool always()
{
    return true;
}

}  // namespace

const std::vector<Peer>& stepPeers()
{
    static const std::vector<Peer> peers = [] {
        std::vector<Peer> all = {{"loops", always, stepPlainLoops}};
        const std::vector<Peer> halide = halidePeers();
        all.insert(all.end(), halide.begin(), halide.end());
        return all;
    }();
    return peers;
}
