// The fast row kernel, written once for every vector width. Each lane computes one cell in
// exactly the literal order, so the result matches the reference bit for bit; only the way the
// cells are fetched and the order in which independent sums are issued differ.
//
// A Lanes type supplies the vector of doubles and its operations:
//   Vector, WIDTH (lanes, at least 2), FUSED (whether addFused differs from add), GROUPS (the
//     output rows stepped together, largest first, ending in 1), FUSING (which additions go to
//     the multiply pipes), PREFETCH (how far ahead along the row, in cells, to fetch the rows
//     that the next row group reads first, 0 for not at all), BETWEEN (whether to use between,
//     below);
//   widen(p): WIDTH floats from p, widened exactly;  narrowStore(p, v): round to float, store;
//   broadcast(d), add, subtract, multiply;
//   addFused(a, b, one), subtractFused(a, b, one): a + b and a - b issued as multiply-adds by
//     1.0, which round once exactly like the plain operations but run on the multiply pipes;
//   opaqueOne(): 1.0 in every lane, hidden from the compiler so that it is not folded away;
//   keepWidened(v): hides a widened vector from the compiler, which then keeps or spills it
//     instead of widening the same floats a second time;
//   between(left, right): from the widened columns x-1 .. x+WIDTH-2 and x+1 .. x+WIDTH, the
//     columns x .. x+WIDTH-1, by one shuffle within 128-bit lanes (odd lanes of left, even
//     lanes of right).
#pragma once

#include "medium/stencil.h"
#include "medium/stencil_cell.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

// Each kernel's file compiles all of this for its own instruction set, so it all has internal
// linkage: the linker must never hand one kernel's copy, built with AVX-512, to another.
namespace {

#define STENCIL_INLINE [[gnu::always_inline]] inline
#define STENCIL_ALWAYS_INLINE __attribute__((always_inline))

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
template <int OUT, bool BETWEEN>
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

// The same for kernels that make vectors from their neighbours with Lanes::between where it can:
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

enum class OpKind { widen, between, add, finish };

struct Op {
    OpKind kind;
    int index;  // widen, between: the vector; add: the chain; finish: the output row
    int vector;
    int step;  // add: which entry of the chain
};

// The block's operations in issue order: each widening followed by every addition it allows,
// and each output row's combination once its chains are complete. With BETWEEN, a vector at
// column offset 0 whose neighbours at -1 and +1 are still in use is made from those two by a
// lane shuffle (Lanes::between) instead of a widening.
template <int OUT, bool BETWEEN>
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
        for (int v : WideningOrder<OUT, BETWEEN>::ORDER) {
            const bool between = BETWEEN && v % 3 == 1 && widened[v - 1] && uses[v - 1] > 0 &&
                                 widened[v + 1] && uses[v + 1] > 0;
            ops[count++] = {between ? OpKind::between : OpKind::widen, v, v, 0};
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
            if (op.kind == OpKind::widen || op.kind == OpKind::between) {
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
            count += op.kind == OpKind::between;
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

// Row q (y-1 .. y+OUT) of plane p (z-1 .. z+1) of current, and row y+out of other, each at
// column 0.
template <int OUT>
struct RowGroup {
    const float* source[3][OUT + 2];
    float* target[OUT];
    bool fetchAhead;  // whether the next group of as many rows lies in the piece
};

template <class Lanes>
struct Weights {
    VectorOf<Lanes> face = Lanes::broadcast(FACE_WEIGHT);
    VectorOf<Lanes> edge = Lanes::broadcast(EDGE_WEIGHT);
    VectorOf<Lanes> corner = Lanes::broadcast(CORNER_WEIGHT);
    VectorOf<Lanes> centre = Lanes::broadcast(CENTRE_WEIGHT);
    VectorOf<Lanes> one = Lanes::opaqueOne();
};

template <class Lanes>
STENCIL_INLINE VectorOf<Lanes> addOn(VectorOf<Lanes> a, VectorOf<Lanes> b, VectorOf<Lanes> one,
                                     bool fused)
{
    if constexpr (Lanes::FUSED) {
        if (fused) {
            return Lanes::addFused(a, b, one);
        }
    }
    return Lanes::add(a, b);
}

template <class Lanes>
STENCIL_INLINE bool fusedAddition(int chain, int step)
{
    switch (chain % 4) {
    case 0:
        return Lanes::FUSING.face[step - 1];
    case 1:
        return Lanes::FUSING.edge[step - 1];
    default:
        return Lanes::FUSING.corner[step - 1];
    }
}

// Steps the block at column x of the OUT target rows, storing row out's new cells at
// store[out] + storeAt. The older cells come from the target rows at x.
template <class Lanes, int OUT>
STENCIL_INLINE void stepBlock(const RowGroup<OUT>& rows, int x, float* const (&store)[OUT],
                              int storeAt, const Weights<Lanes>& w)
{
    using S = Shape<OUT>;
    using Vector = VectorOf<Lanes>;
    using P = Program<OUT, Lanes::BETWEEN>;
    Vector h[S::VECTORS];
    Vector chain[S::CHAINS];
    // Each operation is a template argument, so that the whole block is straight-line code.
    auto run = [&]<Op op>() STENCIL_ALWAYS_INLINE {
        if constexpr (op.kind == OpKind::widen) {
            constexpr int v = op.index;
            h[v] = Lanes::widen(rows.source[v / (3 * S::ROWS)][v / 3 % S::ROWS] + x + v % 3 - 1);
            Lanes::keepWidened(h[v]);
        } else if constexpr (op.kind == OpKind::between) {
            constexpr int v = op.index;
            h[v] = Lanes::between(h[v - 1], h[v + 1]);
        } else if constexpr (op.kind == OpKind::add) {
            constexpr int c = op.index;
            if constexpr (c % 4 == 3) {
                chain[c] = Lanes::multiply(w.centre, h[op.vector]);
            } else if constexpr (op.step == 0) {
                chain[c] = h[op.vector];
            } else {
                chain[c] =
                    addOn<Lanes>(chain[c], h[op.vector], w.one, fusedAddition<Lanes>(c, op.step));
            }
        } else {
            constexpr int out = op.index;
            constexpr const bool(&f)[4] = Lanes::FUSING.combine;
            Vector value = Lanes::multiply(chain[4 * out], w.face);
            value = addOn<Lanes>(value, Lanes::multiply(chain[4 * out + 1], w.edge), w.one, f[0]);
            value = addOn<Lanes>(value, Lanes::multiply(chain[4 * out + 2], w.corner), w.one, f[1]);
            value = addOn<Lanes>(value, chain[4 * out + 3], w.one, f[2]);
            const Vector older = Lanes::widen(rows.target[out] + x);
            if constexpr (Lanes::FUSED && f[3]) {
                value = Lanes::subtractFused(value, older, w.one);
            } else {
                value = Lanes::subtract(value, older);
            }
            Lanes::narrowStore(store[out] + storeAt, value);
        }
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) STENCIL_ALWAYS_INLINE
    {
        (run.template operator()<P::OPS[I]>(), ...);
    }
    (std::make_index_sequence<P::SIZE>{});
}

// Steps columns 1 .. n-2 of the OUT target rows. Needs n-2 >= WIDTH.
//
// The last block ends at column n-2 and may overlap the one before it. It is computed first,
// into a buffer, and stored after all the others, so that every block reads the older level.
template <class Lanes, int OUT>
void stepRowGroup(const RowGroup<OUT>& rows, int n)
{
    constexpr int W = Lanes::WIDTH;
    const Weights<Lanes> w;
    const int last = n - 1 - W;

    float tail[OUT][W];
    float* tailRows[OUT];
    for (int out = 0; out < OUT; ++out) {
        tailRows[out] = tail[out];
    }
    stepBlock<Lanes, OUT>(rows, last, tailRows, 0, w);
    for (int x = 1; x < last; x += W) {
        if (Lanes::PREFETCH > 0 && rows.fetchAhead) {
            // The rows that the next group reads for the first time: its last OUT rows of plane
            // z+1 and its OUT target rows.
            const std::ptrdiff_t row = n;
#pragma GCC unroll 16
            for (int k = 1; k <= OUT; ++k) {
                __builtin_prefetch(rows.source[2][OUT + 1] + k * row + x + Lanes::PREFETCH, 0);
            }
#pragma GCC unroll 16
            for (int out = 0; out < OUT; ++out) {
                __builtin_prefetch(rows.target[out] + OUT * row + x + Lanes::PREFETCH, 1);
            }
        }
        stepBlock<Lanes, OUT>(rows, x, rows.target, x, w);
    }
    for (int out = 0; out < OUT; ++out) {
        std::memcpy(rows.target[out] + last, tail[out], sizeof tail[out]);
    }
}

template <int OUT>
RowGroup<OUT> rowGroup(const float* current, float* other, int n, int z, int y, bool fetchAhead)
{
    const std::ptrdiff_t row = n;
    const std::ptrdiff_t plane = row * n;
    RowGroup<OUT> rows;
    for (int p = 0; p < 3; ++p) {
        for (int q = 0; q < OUT + 2; ++q) {
            rows.source[p][q] = current + (z + p - 1) * plane + (y + q - 1) * row;
        }
    }
    for (int out = 0; out < OUT; ++out) {
        rows.target[out] = other + z * plane + (y + out) * row;
    }
    rows.fetchAhead = fetchAhead;
    return rows;
}

// Steps rows [y, yEnd) in groups of GROUP rows while they last, then the rest in smaller groups.
//
// While it steps its rows, a group fetches the rows that the next group of GROUP rows reads
// for the first time, a whole pass ahead (and up to PREFETCH cells into the row after them),
// but only where they lie in the band: past it lies the next band, which another thread may be
// stepping, and fetching its target rows for writing takes them from that thread's cache.
// Measured on a 15-core AMD EPYC Zen 4 in interleaved runs, against fetching 1024 (AVX-512:
// 2048) cells ahead in the last two rows of plane z+1 and in the target rows, also past the
// band: 8-11 % faster at one thread and 7-15 % at 15 threads for AVX2 and AVX-512, 0-3 % for
// the portable kernel.
template <class Lanes, int INDEX = 0>
void stepRowGroups(const float* current, float* other, int n, int z, int y, int yEnd)
{
    constexpr int GROUP = Lanes::GROUPS[INDEX];
    for (; y + GROUP <= yEnd; y += GROUP) {
        const bool fetchAhead = y + 2 * GROUP <= yEnd;
        stepRowGroup<Lanes, GROUP>(rowGroup<GROUP>(current, other, n, z, y, fetchAhead), n);
    }
    if constexpr (GROUP > 1) {
        if (y < yEnd) {
            stepRowGroups<Lanes, INDEX + 1>(current, other, n, z, y, yEnd);
        }
    }
}

// Steps rows [yBegin, yEnd) of plane z; rows shorter than one vector cell by cell.
template <class Lanes>
void stepRows(const float* current, float* other, int n, int z, int yBegin, int yEnd)
{
    if (n - 2 < Lanes::WIDTH) {
        const std::ptrdiff_t row = n;
        const std::ptrdiff_t plane = row * n;
        for (int y = yBegin; y < yEnd; ++y) {
            for (int x = 1; x < n - 1; ++x) {
                const std::ptrdiff_t i = z * plane + y * row + x;
                other[i] = updatedCell(current, other, i, row, plane);
            }
        }
        return;
    }
    stepRowGroups<Lanes>(current, other, n, z, yBegin, yEnd);
}

#undef STENCIL_INLINE
#undef STENCIL_ALWAYS_INLINE

}  // namespace
