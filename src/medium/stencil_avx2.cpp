// The row kernel for processors with AVX2 and FMA: four doubles a vector. Built with -mavx2
// -mfma and called only where the processor has both.
#include "stencil_kernels.h"
#include "stencil_rows.h"

#include <immintrin.h>

namespace {

struct Avx2Lanes {
    using Vector = __m256d;
    static constexpr int WIDTH = 4;
    static constexpr bool FUSED = true;
    static constexpr int GROUPS[] = {2, 1};
    static constexpr int PREFETCH = 1024;
    static constexpr Fusing FUSING = {
        {true, false, true, false, true},
        {true, true, false, true, true, false, true, true, false, true, true},
        {true, true, false, true, true, false, true},
        {false, true, false, true},
    };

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
};

}  // namespace

void stepRowsAvx2(const float* current, float* other, int n, int z, int yBegin, int yEnd)
{
    stepRows<Avx2Lanes>(current, other, n, z, yBegin, yEnd);
}
