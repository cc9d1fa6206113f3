// The Halide peers, one for each instruction set and schedule generated at build time.
#pragma once

#include "peers.h"

#include <vector>

std::vector<Peer> halidePeers();
