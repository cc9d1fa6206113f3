// The Halide peers, one for each instruction set and schedule generated at build time.
#pragma once

#include "bench/peers/peers.h"

#include <vector>

std::vector<Peer> halidePeers();
