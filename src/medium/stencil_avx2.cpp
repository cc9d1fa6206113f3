// The row kernel for processors with AVX2 and FMA: four doubles a vector. Built with -mavx2
// -mfma and called only where the processor has both.
#include "medium/row_kernels.h"
#include "medium/stencil_rows.h"

#include <immintrin.h>

namespace {

// Three output rows a pass, six of their fifteen centre vectors rebuilt by shuffles: 13
// widenings per output vector against 18 for two rows (measured: docs/kernels.md).
struct Avx2Lanes {
    using Vector = __m256d;
    static constexpr int WIDTH = 4;
    static constexpr bool CENTRE_FROM_NEIGHBOURS = true;
    static constexpr bool FUSED = true;
    static constexpr int GROUPS[] = {3, 2, 1};
    static constexpr int PREFETCH = 64;
    static constexpr Fusing FUSING = FMA_FUSING;

    static Vector widen(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
    static void narrowStore(float* p, Vector v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
    static Vector broadcast(double v) { return _mm256_set1_pd(v); }
    static Vector opaqueOne()
    {
        Vector one = broadcast(1.0);
        asm("" : "+x"(one));
        return one;
    }
    static void keepWidened(Vector& v) { asm("" : "+x"(v)); }
    static Vector add(Vector a, Vector b) { return _mm256_add_pd(a, b); }
    static Vector subtract(Vector a, Vector b) { return _mm256_sub_pd(a, b); }
    static Vector multiply(Vector a, Vector b) { return _mm256_mul_pd(a, b); }
    static Vector addFused(Vector a, Vector b, Vector one) { return _mm256_fmadd_pd(a, one, b); }
    static Vector subtractFused(Vector a, Vector b, Vector one)
    {
        return _mm256_fnmadd_pd(b, one, a);
    }
    static Vector centreFromNeighbours(Vector left, Vector right)
    {
        return _mm256_shuffle_pd(left, right, 0b0101);
    }
};

}  // namespace

void stepRowsAvx2(const float* current, float* other, int n, int z, int yBegin, int yEnd)
{
    stepRows<Avx2Lanes>(current, other, n, z, yBegin, yEnd);
}
