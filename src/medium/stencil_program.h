// The compile-time program of the row kernel: the groups of the 27 cells in their summation
// order, a block's shape, the orders of widening and the operations in issue order that follow
// from them, with the claims the comments make of them checked by static_assert.
#pragma once

#include <array>

// Each kernel's file compiles this for its own instruction set, so it all has internal linkage.
namespace {

struct Offset {
    int dz, dy, dx;
};

// The three groups, each in the order in which it is summed.
constexpr Offset FACE_GROUP[6] = {{-1, 0, 0}, {0, -1, 0}, {0, +1, 0},
                                  {0, 0, -1}, {0, 0, +1}, {+1, 0, 0}};
constexpr Offset EDGE_GROUP[12] = {{-1, -1, 0}, {0, -1, -1}, {+1, -1, 0}, {-1, 0, -1},
                                   {0, -1, +1}, {+1, 0, -1}, {-1, 0, +1}, {0, +1, -1},
                                   {+1, 0, +1}, {-1, +1, 0}, {0, +1, +1}, {+1, +1, 0}};
constexpr Offset CORNER_GROUP[8] = {{-1, -1, -1}, {-1, -1, +1}, {-1, +1, -1}, {-1, +1, +1},
                                    {+1, -1, -1}, {+1, -1, +1}, {+1, +1, -1}, {+1, +1, +1}};
constexpr Offset CENTRE = {0, 0, 0};

// Which additions a kernel issues on the multiply pipes: entry k of a group's table is the
// addition of the group's entry k + 1; combine: + E, + K, + centre, - o.
struct Fusing {
    bool face[5];
    bool edge[11];
    bool corner[7];
    bool combine[4];
};

// Where multiply-adds exist: 18 of the 27 additions of a cell on the multiply pipes, as the
// widenings keep the add pipes busy. Each row names the cells (counted from 1 in the group's
// order) whose addition is fused.
constexpr Fusing FMA_FUSING = {
    // face: + cells 2, 4 and 6 of 6
    {true, false, true, false, true},
    // edge: + every cell from 2 to 12 but 4, 7 and 10
    {true, true, false, true, true, false, true, true, false, true, true},
    // corner: + every cell from 2 to 8 but 4 and 7
    {true, true, false, true, true, false, true},
    // combine: + K * corner and - older; + E * edge and + centre stay on the add pipes
    {false, true, false, true},
};

template <class Lanes>
using VectorOf = typename Lanes::Vector;

// A block is WIDTH columns of OUT output rows. Its neighbourhood is rows y-1 .. y+OUT of planes
// z-1, z, z+1 at column offsets -1, 0 and +1, each widened once, straight from memory, and used
// by every output row that needs it: two output rows share 18 of their 36 widened vectors.
// Vector v is plane v / (3 ROWS), row v / 3 % ROWS, column offset v % 3 - 1.
//
// Each output row has four chains: the face, edge and corner sums and the centre's product.
// The vectors are widened in a fixed order and every chain takes its next entry as soon as it
// has been widened, so that few widened vectors and partial sums are alive at a time: with two
// output rows never more than eleven, which leaves room in 16 vector registers for the 1.0 and
// the combination. An output row is combined and stored as soon as its chains are complete.
template <int OUT>
struct Shape {
    static constexpr int ROWS = OUT + 2;
    static constexpr int VECTORS = 9 * ROWS;
    static constexpr int CHAINS = 4 * OUT;

    static constexpr int vectorOf(int out, Offset d)
    {
        return ((d.dz + 1) * ROWS + d.dy + 1 + out) * 3 + d.dx + 1;
    }
    static constexpr int length(int chain)
    {
        constexpr int LENGTHS[4] = {6, 12, 8, 1};
        return LENGTHS[chain % 4];
    }
    static constexpr Offset entry(int chain, int k)
    {
        switch (chain % 4) {
        case 0:
            return FACE_GROUP[k];
        case 1:
            return EDGE_GROUP[k];
        case 2:
            return CORNER_GROUP[k];
        default:
            return CENTRE;
        }
    }
};

// Orders of widening found by a search (simulated annealing over the orders, counting as the
// program below does) for the fewest widened vectors and partial sums alive at once: 6 for one
// output row, 11 for two, 15 for three, 20 for four.
template <int OUT, bool CENTRE_FROM_NEIGHBOURS>
struct WideningOrder;
template <>
struct WideningOrder<1, false> {
    static constexpr int ORDER[27] = {0, 19, 3,  2,  7,  1,  9,  15, 6,  21, 8,  11, 24, 5,
                                      4, 10, 23, 16, 14, 18, 20, 12, 25, 22, 26, 17, 13};
};
template <>
struct WideningOrder<2, false> {
    static constexpr int ORDER[36] = {9,  14, 32, 29, 1,  0,  2,  25, 28, 3,  12, 5,
                                      13, 11, 4,  19, 27, 15, 6,  17, 18, 20, 8,  24,
                                      26, 30, 21, 33, 7,  31, 16, 10, 34, 23, 35, 22};
};
template <>
struct WideningOrder<3, false> {
    static constexpr int ORDER[45] = {30, 8,  15, 34, 28, 12, 6,  0,  1,  20, 38, 18, 2,  24, 31,
                                      36, 14, 4,  42, 16, 21, 22, 17, 10, 32, 5,  9,  23, 37, 3,
                                      33, 35, 11, 44, 7,  19, 29, 40, 25, 27, 43, 26, 39, 13, 41};
};

template <>
struct WideningOrder<4, false> {
    static constexpr int ORDER[54] = {22, 20, 39, 43, 1,  2,  17, 8,  28, 30, 7,  24, 5,  41,
                                      18, 37, 3,  51, 15, 6,  11, 26, 9,  45, 0,  38, 32, 47,
                                      34, 4,  13, 27, 40, 19, 21, 23, 42, 36, 25, 14, 35, 16,
                                      53, 44, 48, 29, 10, 49, 31, 46, 33, 12, 50, 52};
};

// The same for kernels that rebuild vectors at column offset 0 from their neighbours where they
// can (Lanes::centreFromNeighbours):
// as few values alive at once or fewer (11, 15 and 19 for two, three and four output rows), and
// five of the twelve vectors at column offset 0 made by a shuffle for two output rows, six of
// fifteen for three, fourteen of eighteen for four.
template <>
struct WideningOrder<1, true> : WideningOrder<1, false> {
};
template <>
struct WideningOrder<2, true> {
    static constexpr int ORDER[36] = {12, 5,  9,  11, 10, 3,  4,  27, 14, 13, 25, 1,
                                      32, 19, 28, 17, 15, 2,  6,  0,  23, 30, 8,  24,
                                      21, 31, 26, 33, 35, 34, 29, 7,  18, 16, 20, 22};
};
template <>
struct WideningOrder<3, true> {
    static constexpr int ORDER[45] = {5,  8,  33, 3,  17, 15, 30, 16, 12, 4,  1,  35, 32, 31, 0,
                                      6,  34, 2,  22, 18, 9,  20, 38, 11, 36, 37, 14, 24, 10, 28,
                                      23, 21, 7,  19, 44, 13, 29, 42, 41, 25, 26, 40, 39, 27, 43};
};

template <>
struct WideningOrder<4, true> {
    static constexpr int ORDER[54] = {3,  5,  18, 20, 19, 41, 4,  21, 39, 24, 1,  2,  23, 42,
                                      0,  38, 36, 37, 26, 8,  6,  7,  22, 40, 25, 44, 43, 27,
                                      11, 29, 15, 9,  45, 28, 51, 10, 47, 46, 53, 52, 13, 17,
                                      32, 50, 30, 33, 31, 35, 48, 34, 49, 12, 14, 16};
};

enum class OpKind { widen, rebuildCentre, add, finish };

struct Op {
    OpKind kind;
    int index;  // widen, rebuildCentre: the vector; add: the chain; finish: the output row
    int vector;
    int step;  // add: which entry of the chain
};

// The block's operations in issue order: each widening followed by every addition it allows,
// and each output row's combination once its chains are complete. With CENTRE_FROM_NEIGHBOURS, a
// vector at column offset 0 whose neighbours at -1 and +1 are still in use is rebuilt from those
// two by a lane shuffle (Lanes::centreFromNeighbours) instead of a widening.
template <int OUT, bool CENTRE_FROM_NEIGHBOURS>
struct Program {
    using S = Shape<OUT>;
    static constexpr int SIZE = S::VECTORS + 27 * OUT + OUT;

    static constexpr std::array<Op, SIZE> build()
    {
        std::array<Op, SIZE> ops{};
        int count = 0;
        int position[S::CHAINS] = {};
        bool widened[S::VECTORS] = {};
        int uses[S::VECTORS] = {};
        for (int c = 0; c < S::CHAINS; ++c) {
            for (int k = 0; k < S::length(c); ++k) {
                ++uses[S::vectorOf(c / 4, S::entry(c, k))];
            }
        }
        bool finished[OUT] = {};
        for (int v : WideningOrder<OUT, CENTRE_FROM_NEIGHBOURS>::ORDER) {
            const bool rebuilt = CENTRE_FROM_NEIGHBOURS && v % 3 == 1 && widened[v - 1] &&
                                 uses[v - 1] > 0 && widened[v + 1] && uses[v + 1] > 0;
            ops[count++] = {rebuilt ? OpKind::rebuildCentre : OpKind::widen, v, v, 0};
            widened[v] = true;
            for (bool progress = true; progress;) {
                progress = false;
                for (int c = 0; c < S::CHAINS; ++c) {
                    while (position[c] < S::length(c)) {
                        const int u = S::vectorOf(c / 4, S::entry(c, position[c]));
                        if (!widened[u]) {
                            break;
                        }
                        ops[count++] = {OpKind::add, c, u, position[c]};
                        ++position[c];
                        --uses[u];
                        progress = true;
                    }
                }
            }
            for (int out = 0; out < OUT; ++out) {
                bool complete = !finished[out];
                for (int c = 4 * out; c < 4 * out + 4; ++c) {
                    complete = complete && position[c] == S::length(c);
                }
                if (complete) {
                    ops[count++] = {OpKind::finish, out, 0, 0};
                    finished[out] = true;
                }
            }
        }
        if (count != SIZE) {
            throw "the widening order is not a permutation of the block's vectors";
        }
        return ops;
    }
    static constexpr std::array<Op, SIZE> OPS = build();

    // The most widened vectors and partial sums alive at once: a vector until its last use, the
    // chains of an output row from their first entry until the row's chains are complete.
    static constexpr int peakAlive()
    {
        int uses[S::VECTORS] = {};
        for (const Op& op : OPS) {
            uses[op.vector] += op.kind == OpKind::add;
        }
        bool widened[S::VECTORS] = {};
        int position[S::CHAINS] = {};
        int peak = 0;
        for (const Op& op : OPS) {
            if (op.kind == OpKind::widen || op.kind == OpKind::rebuildCentre) {
                widened[op.index] = true;
            } else if (op.kind == OpKind::add) {
                --uses[op.vector];
                ++position[op.index];
            }
            int alive = 0;
            for (int v = 0; v < S::VECTORS; ++v) {
                alive += widened[v] && uses[v] > 0;
            }
            for (int out = 0; out < OUT; ++out) {
                int started = 0;
                bool complete = true;
                for (int c = 4 * out; c < 4 * out + 4; ++c) {
                    started += position[c] > 0;
                    complete = complete && position[c] == S::length(c);
                }
                alive += complete ? 0 : started;
            }
            peak = alive > peak ? alive : peak;
        }
        return peak;
    }
    static constexpr int shuffles()
    {
        int count = 0;
        for (const Op& op : OPS) {
            count += op.kind == OpKind::rebuildCentre;
        }
        return count;
    }
};

// What the comments above claim of the orders.
static_assert(Program<1, false>::peakAlive() == 6 && Program<2, false>::peakAlive() == 11 &&
              Program<3, false>::peakAlive() == 15 && Program<4, false>::peakAlive() == 20);
static_assert(Program<2, true>::peakAlive() == 11 && Program<3, true>::peakAlive() == 15 &&
              Program<4, true>::peakAlive() == 19);
static_assert(Program<2, true>::shuffles() == 5 && Program<3, true>::shuffles() == 6 &&
              Program<4, true>::shuffles() == 14);

}  // namespace
