// The update as plain loops over plane, row and column, with OpenMP over the planes: what a
// careful user writes first. The compiler may vectorise it as it can; the sums keep the
// literal order, so it builds without contraction into fused multiply-adds.
#include "bench/peers/peers.h"

#include "medium/stencil.h"

#include <cstddef>

void stepPlainLoops(const float* current, float* other, int n, int threads)
{
    const std::ptrdiff_t row = n;
    const std::ptrdiff_t plane = std::ptrdiff_t(n) * n;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int z = 1; z < n - 1; ++z) {
        for (int y = 1; y < n - 1; ++y) {
            const float* c = current + z * plane + y * row;
            float* o = other + z * plane + y * row;
            for (int x = 1; x < n - 1; ++x) {
                auto at = [&](int dz, int dy, int dx) {
                    return double(c[dz * plane + dy * row + x + dx]);
                };
                const double face = at(-1, 0, 0) + at(0, -1, 0) + at(0, +1, 0) + at(0, 0, -1) +
                                    at(0, 0, +1) + at(+1, 0, 0);
                const double edge = at(-1, -1, 0) + at(0, -1, -1) + at(+1, -1, 0) + at(-1, 0, -1) +
                                    at(0, -1, +1) + at(+1, 0, -1) + at(-1, 0, +1) + at(0, +1, -1) +
                                    at(+1, 0, +1) + at(-1, +1, 0) + at(0, +1, +1) + at(+1, +1, 0);
                const double corner = at(-1, -1, -1) + at(-1, -1, +1) + at(-1, +1, -1) +
                                      at(-1, +1, +1) + at(+1, -1, -1) + at(+1, -1, +1) +
                                      at(+1, +1, -1) + at(+1, +1, +1);
                o[x] = float(face * FACE_WEIGHT + edge * EDGE_WEIGHT + corner * CORNER_WEIGHT +
                             CENTRE_WEIGHT * at(0, 0, 0) - double(o[x]));
            }
        }
    }
}
