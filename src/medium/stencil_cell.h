// The literal update of one cell and of whole rows cell by cell, shared by the reference loops
// and the kernels' short rows.
#pragma once

#include "medium/stencil.h"

#include <cstddef>

// Cell i of other from its 27-cell neighbourhood in current: each group summed from its first
// entry on, then ((F*face + E*edge) + K*corner) + centre*c - o, all in double, one rounding at
// the store. row and plane are the strides of the cube in cells. Static: the kernels' files
// build it for their own instruction sets, and no copy may stand in for another.
static inline float updatedCell(const float* c, const float* o, std::ptrdiff_t i,
                                std::ptrdiff_t row, std::ptrdiff_t plane)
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

// Rows [yBegin, yEnd) of plane z of an n*n*n cube, columns 1 .. n-2, one cell at a time in
// column order. Static for the same reason as updatedCell.
static inline void stepRowsByCell(const float* current, float* other, int n, int z, int yBegin,
                                  int yEnd)
{
    const std::ptrdiff_t row = n;
    const std::ptrdiff_t plane = row * n;
    for (int y = yBegin; y < yEnd; ++y) {
        for (int x = 1; x < n - 1; ++x) {
            const std::ptrdiff_t i = z * plane + y * row + x;
            other[i] = updatedCell(current, other, i, row, plane);
        }
    }
}
