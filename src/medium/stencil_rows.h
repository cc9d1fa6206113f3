// The fast row kernel, written once for every vector width. Each lane computes one cell in
// exactly the literal order, so the result matches the reference bit for bit; only the way the
// cells are fetched and the order in which independent sums are issued differ.
//
// A Lanes type supplies the vector of doubles and its operations:
//   Vector, WIDTH (lanes, at least 2), FUSED (whether addFused differs from add), GROUPS (the
//     output rows stepped together, largest first, ending in 1), FUSING (which additions go to
//     the multiply pipes), PREFETCH (how far ahead along the row, in cells, to fetch the rows
//     that the next row group reads first, 0 for not at all), CENTRE_FROM_NEIGHBOURS (whether
//     to use centreFromNeighbours, below);
//   widen(p): WIDTH floats from p, widened exactly;  narrowStore(p, v): round to float, store;
//   broadcast(d), add, subtract, multiply;
//   addFused(a, b, one), subtractFused(a, b, one): a + b and a - b issued as multiply-adds by
//     1.0, which round once exactly like the plain operations but run on the multiply pipes;
//   opaqueOne(): 1.0 in every lane, hidden from the compiler so that it is not folded away;
//   keepWidened(v): hides a widened vector from the compiler, which then keeps or spills it
//     instead of widening the same floats a second time;
//   centreFromNeighbours(left, right): from the widened columns x-1 .. x+WIDTH-2 and x+1 ..
//   x+WIDTH, the
//     columns x .. x+WIDTH-1, by one shuffle within 128-bit lanes (odd lanes of left, even
//     lanes of right).
#pragma once

#include "medium/stencil.h"
#include "medium/stencil_cell.h"
#include "medium/stencil_program.h"

#include <cstddef>
#include <cstring>
#include <utility>

// Each kernel's file compiles all of this for its own instruction set, so it all has internal
// linkage: the linker must never hand one kernel's copy, built with AVX-512, to another.
namespace {

#define STENCIL_INLINE [[gnu::always_inline]] inline
#define STENCIL_ALWAYS_INLINE __attribute__((always_inline))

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
    using P = Program<OUT, Lanes::CENTRE_FROM_NEIGHBOURS>;
    Vector widened[S::VECTORS];
    Vector chain[S::CHAINS];
    // Each operation is a template argument, so that the whole block is straight-line code.
    auto run = [&]<Op op>() STENCIL_ALWAYS_INLINE {
        if constexpr (op.kind == OpKind::widen) {
            constexpr int v = op.index;
            widened[v] =
                Lanes::widen(rows.source[v / (3 * S::ROWS)][v / 3 % S::ROWS] + x + v % 3 - 1);
            Lanes::keepWidened(widened[v]);
        } else if constexpr (op.kind == OpKind::rebuildCentre) {
            constexpr int v = op.index;
            widened[v] = Lanes::centreFromNeighbours(widened[v - 1], widened[v + 1]);
        } else if constexpr (op.kind == OpKind::add) {
            constexpr int c = op.index;
            if constexpr (c % 4 == 3) {
                chain[c] = Lanes::multiply(w.centre, widened[op.vector]);
            } else if constexpr (op.step == 0) {
                chain[c] = widened[op.vector];
            } else {
                chain[c] = addOn<Lanes>(chain[c], widened[op.vector], w.one,
                                        fusedAddition<Lanes>(c, op.step));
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
// stepping, and fetching its target rows for writing takes them from that thread's cache
// (measured: docs/kernels.md).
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
        stepRowsByCell(current, other, n, z, yBegin, yEnd);
        return;
    }
    stepRowGroups<Lanes>(current, other, n, z, yBegin, yEnd);
}

#undef STENCIL_INLINE
#undef STENCIL_ALWAYS_INLINE

}  // namespace
