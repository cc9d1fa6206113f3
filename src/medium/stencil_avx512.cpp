// The row kernel for processors with AVX-512 F and VL: eight doubles a vector. Built with
// -mavx512f -mavx512vl and called only where the processor has both.
#include "medium/row_kernels.h"
#include "medium/stencil_rows.h"

#include <immintrin.h>

namespace {

// All lanes active: the masked intrinsics compile to the same instructions as the unmasked
// ones, which draw a false uninitialised-value warning from GCC 12.
constexpr __mmask8 ALL_LANES = 0xFF;

// Four output rows a pass (19 values alive of 32 registers), 14 of their 18 centre vectors
// rebuilt by an in-lane shuffle, as a widening to 512 bits costs more than a shuffle
// (measured: docs/kernels.md).
struct Avx512Lanes {
    using Vector = __m512d;
    static constexpr int WIDTH = 8;
    static constexpr bool CENTRE_FROM_NEIGHBOURS = true;
    static constexpr bool FUSED = true;
    static constexpr int GROUPS[] = {4, 2, 1};
    static constexpr int PREFETCH = 64;
    static constexpr Fusing FUSING = FMA_FUSING;

    static Vector widen(const float* p)
    {
        return _mm512_maskz_cvtps_pd(ALL_LANES, _mm256_loadu_ps(p));
    }
    static void narrowStore(float* p, Vector v)
    {
        _mm256_storeu_ps(p, _mm512_maskz_cvtpd_ps(ALL_LANES, v));
    }
    static Vector broadcast(double v) { return _mm512_set1_pd(v); }
    static Vector opaqueOne()
    {
        Vector one = broadcast(1.0);
        asm("" : "+v"(one));
        return one;
    }
    static void keepWidened(Vector& v) { asm("" : "+v"(v)); }
    static Vector add(Vector a, Vector b) { return _mm512_add_pd(a, b); }
    static Vector subtract(Vector a, Vector b) { return _mm512_sub_pd(a, b); }
    static Vector multiply(Vector a, Vector b) { return _mm512_mul_pd(a, b); }
    static Vector addFused(Vector a, Vector b, Vector one) { return _mm512_fmadd_pd(a, one, b); }
    static Vector subtractFused(Vector a, Vector b, Vector one)
    {
        return _mm512_fnmadd_pd(b, one, a);
    }
    static Vector centreFromNeighbours(Vector left, Vector right)
    {
        return _mm512_maskz_shuffle_pd(ALL_LANES, left, right, 0x55);
    }
};

}  // namespace

void stepRowsAvx512(const float* current, float* other, int n, int z, int yBegin, int yEnd)
{
    stepRows<Avx512Lanes>(current, other, n, z, yBegin, yEnd);
}
