// The 27-point update rule: the literal reference and the kernel the medium runs.
#include "stencil.h"

#include <cstddef>

namespace {

// One cell update in the stated order: each group summed from its first entry on,
// then ((F*face + E*edge) + K*corner) + centre*c - o, all in double, one rounding at the store.
inline float updatedCell(const float* c, const float* o, std::ptrdiff_t i, std::ptrdiff_t row,
                         std::ptrdiff_t plane)
{
    auto at = [&](int dz, int dy, int dx) {
        return static_cast<double>(c[i + dz * plane + dy * row + dx]);
    };
    double face = at(-1, 0, 0);
    face += at(0, -1, 0);
    face += at(0, +1, 0);
    face += at(0, 0, -1);
    face += at(0, 0, +1);
    face += at(+1, 0, 0);

    double edge = at(-1, -1, 0);
    edge += at(0, -1, -1);
    edge += at(+1, -1, 0);
    edge += at(-1, 0, -1);
    edge += at(0, -1, +1);
    edge += at(+1, 0, -1);
    edge += at(-1, 0, +1);
    edge += at(0, +1, -1);
    edge += at(+1, 0, +1);
    edge += at(-1, +1, 0);
    edge += at(0, +1, +1);
    edge += at(+1, +1, 0);

    double corner = at(-1, -1, -1);
    corner += at(-1, -1, +1);
    corner += at(-1, +1, -1);
    corner += at(-1, +1, +1);
    corner += at(+1, -1, -1);
    corner += at(+1, -1, +1);
    corner += at(+1, +1, -1);
    corner += at(+1, +1, +1);

    double value = face * FACE_WEIGHT;
    value += edge * EDGE_WEIGHT;
    value += corner * CORNER_WEIGHT;
    value += CENTRE_WEIGHT * at(0, 0, 0);
    value -= static_cast<double>(o[i]);
    return static_cast<float>(value);
}

void stepPlanes(const float* current, float* other, int n, int zBegin, int zEnd)
{
    const std::ptrdiff_t row = n;
    const std::ptrdiff_t plane = row * n;
    for (int z = zBegin; z < zEnd; ++z) {
        for (int y = 1; y < n - 1; ++y) {
            for (int x = 1; x < n - 1; ++x) {
                const std::ptrdiff_t i = z * plane + y * row + x;
                other[i] = updatedCell(current, other, i, row, plane);
            }
        }
    }
}

}  // namespace

void stepCube(const float* current, float* other, int n, int zBegin, int zEnd)
{
#pragma omp parallel for schedule(static)
    for (int z = zBegin; z < zEnd; ++z) {
        stepPlanes(current, other, n, z, z + 1);
    }
}

void stepCubeReference(const float* current, float* other, int n)
{
    stepPlanes(current, other, n, 1, n - 1);
}
