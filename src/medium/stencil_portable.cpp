// The row kernel for any processor: pairs of doubles in the compiler's generic vectors, which
// become SSE2 on x86-64 and NEON on ARM.
#include "medium/row_kernels.h"
#include "medium/stencil_rows.h"

#include <cstring>

namespace {

using Pair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));
using IndexPair = long long __attribute__((vector_size(16)));

// Three output rows a pass: without multiply-adds every addition and widening shares the add
// pipes, so the fewer widenings of three rows pay for a few spills. No centre rebuilt from its
// neighbours: GCC folds the shuffle back into a widening (measured: docs/kernels.md).
struct PortableLanes {
    using Vector = Pair;
    static constexpr int WIDTH = 2;
    static constexpr bool CENTRE_FROM_NEIGHBOURS = false;
    static constexpr bool FUSED = false;  // no multiply-add is guaranteed here
    static constexpr int GROUPS[] = {3, 2, 1};
    static constexpr int PREFETCH = 64;
    static constexpr Fusing FUSING = {};

    // Written element by element, which GCC makes one load and one widening of the pair.
    static Vector widen(const float* p) { return Pair{p[0], p[1]}; }
    static void narrowStore(float* p, Vector v)
    {
        const FloatPair floats = __builtin_convertvector(v, FloatPair);
        std::memcpy(p, &floats, sizeof floats);
    }
    static Vector broadcast(double v) { return Pair{v, v}; }
    static Vector opaqueOne() { return broadcast(1.0); }
    static void keepWidened(Vector&) {}
    static Vector add(Vector a, Vector b) { return a + b; }
    static Vector subtract(Vector a, Vector b) { return a - b; }
    static Vector multiply(Vector a, Vector b) { return a * b; }
    static Vector addFused(Vector a, Vector b, Vector) { return a + b; }
    static Vector subtractFused(Vector a, Vector b, Vector) { return a - b; }
    static Vector centreFromNeighbours(Vector left, Vector right)
    {
        return __builtin_shuffle(left, right, IndexPair{1, 2});
    }
};

}  // namespace

void stepRowsPortable(const float* current, float* other, int n, int z, int yBegin, int yEnd)
{
    stepRows<PortableLanes>(current, other, n, z, yBegin, yEnd);
}
