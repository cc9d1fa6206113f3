// The row kernel for processors with AVX-512 F and VL: eight doubles a vector. Built with
// -mavx512f -mavx512vl and called only where the processor has both.
#include "medium/row_kernels.h"
#include "medium/stencil_rows.h"

#include <immintrin.h>

namespace {

// All lanes active. The masked forms of the intrinsics avoid a false uninitialised-value warning
// in GCC 12's unmasked ones; with every lane active they compile to the same instructions.
constexpr __mmask8 ALL_LANES = 0xFF;

// Four output rows a pass (19 values alive of 32 registers), with 14 of their 18 vectors at
// column offset 0 made by an in-lane shuffle: 10 widenings and 3.5 shuffles per output vector,
// against 6 widenings and 12 lane-crossing shuffles when every row was widened once and shifted.
// On a 15-core AMD EPYC Zen 4, where one widening to 512 bits costs more than two to 256, that
// was 1.24 times as fast on a cube that fits in the caches, 1.10 on the medium at one thread and
// 1.35 at fifteen; two output rows a pass were 12-17 % slower than four.
struct Avx512Lanes {
    using Vector = __m512d;
    static constexpr int WIDTH = 8;
    static constexpr bool BETWEEN = true;
    static constexpr bool FUSED = true;
    static constexpr int GROUPS[] = {4, 2, 1};
    static constexpr int PREFETCH = 64;
    static constexpr Fusing FUSING = {
        {true, false, true, false, true},
        {true, true, false, true, true, false, true, true, false, true, true},
        {true, true, false, true, true, false, true},
        {false, true, false, true},
    };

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
    static Vector between(Vector left, Vector right)
    {
        return _mm512_maskz_shuffle_pd(ALL_LANES, left, right, 0x55);
    }
};

}  // namespace

void stepRowsAvx512(const float* current, float* other, int n, int z, int yBegin, int yEnd)
{
    stepRows<Avx512Lanes>(current, other, n, z, yBegin, yEnd);
}
