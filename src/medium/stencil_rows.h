// The fast row kernel, written once for every vector width. Each lane computes one cell in
// exactly the literal order, so the result matches the reference bit for bit; only the way the
// cells are fetched differs.
//
// A Lanes type supplies the vector of doubles and its operations:
//   Vector, WIDTH (lanes, at least 2), FUSED (whether addFused differs from add);
//   widen(p): WIDTH floats from p, widened exactly;  narrowStore(p, v): round to float, store;
//   broadcast(d), add, subtract, multiply;
//   addFused(a, b, one), subtractFused(a, b, one): a + b and a - b issued as multiply-adds by
//     1.0, which round once exactly like the plain operations but run on the multiply pipes;
//   opaqueOne(): 1.0 in every lane, hidden from the compiler so that it is not folded away;
//   keepWidened(v): hides a widened vector from the compiler, which then keeps or spills it
//     instead of widening the same floats a second time;
//   centreOf(low, high), rightOf(low, high): from the widened columns x-1 .. x+WIDTH-2 (low)
//     and x+WIDTH-1 .. x+2*WIDTH-2 (high), the columns x .. x+WIDTH-1 and x+1 .. x+WIDTH.
#pragma once

#include "stencil.h"
#include "stencil_cell.h"

#include <cstddef>

// Each kernel's file compiles all of this for its own instruction set, so it all has internal
// linkage: the linker must never hand one kernel's copy, built with AVX-512, to another.
namespace {

#define STENCIL_INLINE [[gnu::always_inline]] inline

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

// Which additions go to the multiply pipes (entry k: the addition of the group's entry k + 1),
// about a third of them, spread over the three chains. The multiply pipes also carry the four
// weight products, and the widenings load the add pipes.
constexpr bool FACE_FUSED[5] = {false, false, true, false, false};
constexpr bool EDGE_FUSED[11] = {false, false, true, false, false, true,
                                 false, false, true, false, false};
constexpr bool CORNER_FUSED[7] = {false, true, false, false, true, false, false};
constexpr bool COMBINE_FUSED[4] = {false, true, false, false};  // + E, + K, + centre, - o

// How far ahead, in cells, the rows that come from memory are fetched: the new source rows of
// plane z+1 and the target rows. About 1.6 rows, so the fetches run on into the rows of the
// next group; with this many streams per core the hardware alone falls behind.
constexpr int PREFETCH_AHEAD = 1024;

template <class Lanes>
using VectorOf = typename Lanes::Vector;

// The widened neighbourhood of OUT output rows at one block of columns: rows y-1 .. y+OUT of
// planes z-1, z, z+1, each at column offsets -1, 0 and +1. Two output rows share eight of the
// twelve rows they need.
template <class Lanes, int OUT>
struct Neighbourhood {
    static constexpr int ROWS = OUT + 2;
    VectorOf<Lanes> left[3][ROWS];
    VectorOf<Lanes> centre[3][ROWS];
    VectorOf<Lanes> right[3][ROWS];

    STENCIL_INLINE VectorOf<Lanes> at(int out, Offset offset) const
    {
        const int p = offset.dz + 1;
        const int q = offset.dy + 1 + out;
        return offset.dx < 0 ? left[p][q] : offset.dx > 0 ? right[p][q] : centre[p][q];
    }
};

// Row q (y-1 .. y+OUT) of plane p (z-1 .. z+1) of current, and row y+out of other, each at
// column 0.
template <int OUT>
struct RowGroup {
    const float* source[3][OUT + 2];
    float* target[OUT];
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

// The new values of output row `out` at one block, older being that row's block of other.
template <class Lanes, int OUT>
STENCIL_INLINE VectorOf<Lanes> blockValue(const Neighbourhood<Lanes, OUT>& h, int out,
                                          VectorOf<Lanes> older, const Weights<Lanes>& w)
{
    VectorOf<Lanes> face = h.at(out, FACE_GROUP[0]);
#pragma GCC unroll 16
    for (int k = 1; k < 6; ++k) {
        face = addOn<Lanes>(face, h.at(out, FACE_GROUP[k]), w.one, FACE_FUSED[k - 1]);
    }
    VectorOf<Lanes> edge = h.at(out, EDGE_GROUP[0]);
#pragma GCC unroll 16
    for (int k = 1; k < 12; ++k) {
        edge = addOn<Lanes>(edge, h.at(out, EDGE_GROUP[k]), w.one, EDGE_FUSED[k - 1]);
    }
    VectorOf<Lanes> corner = h.at(out, CORNER_GROUP[0]);
#pragma GCC unroll 16
    for (int k = 1; k < 8; ++k) {
        corner = addOn<Lanes>(corner, h.at(out, CORNER_GROUP[k]), w.one, CORNER_FUSED[k - 1]);
    }
    VectorOf<Lanes> value = Lanes::multiply(face, w.face);
    value = addOn<Lanes>(value, Lanes::multiply(edge, w.edge), w.one, COMBINE_FUSED[0]);
    value = addOn<Lanes>(value, Lanes::multiply(corner, w.corner), w.one, COMBINE_FUSED[1]);
    value = addOn<Lanes>(value, Lanes::multiply(w.centre, h.at(out, {0, 0, 0})), w.one,
                         COMBINE_FUSED[2]);
    if constexpr (Lanes::FUSED) {
        if (COMBINE_FUSED[3]) {
            return Lanes::subtractFused(value, older, w.one);
        }
    }
    return Lanes::subtract(value, older);
}

// Fills the neighbourhood of the block at column x with three widenings per row.
template <class Lanes, int OUT>
STENCIL_INLINE void widenBlock(Neighbourhood<Lanes, OUT>& h, const RowGroup<OUT>& rows, int x)
{
#pragma GCC unroll 16
    for (int p = 0; p < 3; ++p) {
#pragma GCC unroll 16
        for (int q = 0; q < OUT + 2; ++q) {
            h.left[p][q] = Lanes::widen(rows.source[p][q] + x - 1);
            h.centre[p][q] = Lanes::widen(rows.source[p][q] + x);
            h.right[p][q] = Lanes::widen(rows.source[p][q] + x + 1);
        }
    }
}

template <class Lanes, int OUT>
STENCIL_INLINE void blockValues(const Neighbourhood<Lanes, OUT>& h, const RowGroup<OUT>& rows,
                                int x, const Weights<Lanes>& w, VectorOf<Lanes> (&values)[OUT])
{
#pragma GCC unroll 16
    for (int out = 0; out < OUT; ++out) {
        values[out] = blockValue(h, out, Lanes::widen(rows.target[out] + x), w);
    }
}

template <class Lanes, int OUT>
STENCIL_INLINE void storeBlock(const RowGroup<OUT>& rows, int x,
                               const VectorOf<Lanes> (&values)[OUT])
{
#pragma GCC unroll 16
    for (int out = 0; out < OUT; ++out) {
        Lanes::narrowStore(rows.target[out] + x, values[out]);
    }
}

// Steps columns 1 .. n-2 of the OUT target rows. Needs n-2 >= WIDTH.
//
// Each row of floats is widened once per block: a block's widened columns x+WIDTH-1 onward are
// kept for the next block, and the shifted neighbours come from lane shuffles. The last block
// ends at column n-2 and may overlap the one before it; it is computed before any store to these
// rows, so both write the same values, each made from the older level.
template <class Lanes, int OUT>
void stepRowGroup(const RowGroup<OUT>& rows, int n)
{
    using Vector = VectorOf<Lanes>;
    constexpr int W = Lanes::WIDTH;
    const Weights<Lanes> w;
    Neighbourhood<Lanes, OUT> h;

    const int last = n - 1 - W;
    Vector lastValues[OUT];
    widenBlock(h, rows, last);
    blockValues(h, rows, last, w, lastValues);

    Vector low[3][OUT + 2];
#pragma GCC unroll 16
    for (int p = 0; p < 3; ++p) {
#pragma GCC unroll 16
        for (int q = 0; q < OUT + 2; ++q) {
            low[p][q] = Lanes::widen(rows.source[p][q]);
        }
    }
    int x = 1;
    for (; x + 2 * W - 2 <= n - 1; x += W) {
#pragma GCC unroll 16
        for (int q = OUT; q < OUT + 2; ++q) {
            __builtin_prefetch(rows.source[2][q] + x + PREFETCH_AHEAD, 0);
        }
#pragma GCC unroll 16
        for (int out = 0; out < OUT; ++out) {
            __builtin_prefetch(rows.target[out] + x + PREFETCH_AHEAD, 1);
        }
#pragma GCC unroll 16
        for (int p = 0; p < 3; ++p) {
#pragma GCC unroll 16
            for (int q = 0; q < OUT + 2; ++q) {
                Vector high = Lanes::widen(rows.source[p][q] + x + W - 1);
                Lanes::keepWidened(high);
                h.left[p][q] = low[p][q];
                h.centre[p][q] = Lanes::centreOf(low[p][q], high);
                h.right[p][q] = Lanes::rightOf(low[p][q], high);
                low[p][q] = high;
            }
        }
        Vector values[OUT];
        blockValues(h, rows, x, w, values);
        storeBlock<Lanes>(rows, x, values);
    }
    if (x < last) {
        widenBlock(h, rows, x);
        Vector values[OUT];
        blockValues(h, rows, x, w, values);
        storeBlock<Lanes>(rows, x, values);
    }
    storeBlock<Lanes>(rows, last, lastValues);
}

template <int OUT>
RowGroup<OUT> rowGroup(const float* current, float* other, int n, int z, int y)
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
    return rows;
}

// Steps rows [yBegin, yEnd) of plane z, two at a time; rows shorter than one vector cell by cell.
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
    int y = yBegin;
    for (; y + 1 < yEnd; y += 2) {
        stepRowGroup<Lanes, 2>(rowGroup<2>(current, other, n, z, y), n);
    }
    if (y < yEnd) {
        stepRowGroup<Lanes, 1>(rowGroup<1>(current, other, n, z, y), n);
    }
}

#undef STENCIL_INLINE

}  // namespace
