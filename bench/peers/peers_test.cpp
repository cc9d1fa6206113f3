// Every peer the benchmark times against the literal update, bit for bit, on small cubes of
// hostile cells at one, two and all threads.
#include "bench/peers/peers.h"
#include "tests/support.h"

#include "medium/stencil.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Cube = std::vector<float>;

TEST(Peers, ThePlainLoopsAreAPeerOnEveryProcessor)
{
    ASSERT_FALSE(stepPeers().empty());
    EXPECT_STREQ(stepPeers().front().name, "loops");
    EXPECT_TRUE(stepPeers().front().supported());
}

// Widths around the vector lengths (cubes narrower than one vector, one and a bit, several with
// a tail) and 90 for more planes and rows than threads. The older level comes in two kinds:
// hostile cells of its own, and one that nearly cancels the weighted sum, so that the result
// is the sum's last bits. The whole cube is compared, outer layer included.
TEST(Peers, EverySupportedPeerMatchesTheLiteralUpdateBitForBit)
{
    const int all = omp_get_max_threads();
    for (int n : {3, 4, 5, 9, 10, 17, 18, 19, 20, 33, 40, 90}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const Cube current = hostileCube(n, 100 + n);
        const Cube hostile = hostileCube(n, 200 + n);
        const Cube cancelling = nearlyCancellingLevel(current, hostile, n);
        for (const Cube* older : {&hostile, static_cast<const Cube*>(&cancelling)}) {
            SCOPED_TRACE(older == &hostile ? "hostile older level" : "older level cancelling");
            Cube want = *older;
            stepCubeReference(current.data(), want.data(), n);
            for (const Peer& peer : stepPeers()) {
                if (!peer.supported()) {
                    continue;
                }
                for (int threads : {1, 2, all}) {
                    SCOPED_TRACE(std::string(peer.name) + ", " + std::to_string(threads) +
                                 " threads");
                    Cube got = *older;
                    peer.step(current.data(), got.data(), n, threads);
                    ASSERT_EQ(firstBitDifference(got, want), "");
                }
            }
        }
    }
}

// The threads of this process, from /proc/self/task.
int processThreads()
{
    int threads = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++threads;
    }
    return threads;
}

// Halide's thread pool keeps the workers it has started working when a lower count is asked
// for; a peer asked for fewer threads than it last ran on must not run on more.
TEST(Peers, AHalidePeerAskedForFewerThreadsLetsItsOtherWorkersGo)
{
    const int all = omp_get_max_threads();
    if (all < 3) {
        GTEST_SKIP() << "needs 3 threads or more";
    }
    const int n = 40;
    const Cube current = hostileCube(n, 1);
    Cube other = hostileCube(n, 2);
    for (const Peer& peer : stepPeers()) {
        if (std::string(peer.name).rfind("halide", 0) != 0 || !peer.supported()) {
            continue;
        }
        SCOPED_TRACE(peer.name);
        peer.step(current.data(), other.data(), n, all);
        const int withAll = processThreads();
        peer.step(current.data(), other.data(), n, 1);
        EXPECT_LE(processThreads(), withAll - (all - 1));
        peer.step(current.data(), other.data(), n, 2);
        EXPECT_LE(processThreads(), withAll - (all - 2));
    }
}

}  // namespace
