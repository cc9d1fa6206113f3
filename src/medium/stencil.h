// The 27-point update rule, on a cube of any size so that tests can run it on small cubes: its
// weights, the step with the fastest or a chosen kernel, and the literal reference.
#pragma once

#include "medium/stencil_kernel.h"

#include <cstddef>

constexpr double FACE_WEIGHT = 0.23076923;   // each of the 6 face neighbours
constexpr double EDGE_WEIGHT = 0.1153846;    // each of the 12 edge neighbours
constexpr double CORNER_WEIGHT = 0.076923;   // each of the 8 corner neighbours
constexpr double CENTRE_WEIGHT = -1.384615;  // the cell itself
// The weights sum to 1.99999958, not 2, so a resting medium decays very slowly.

// Advances planes [zBegin, zEnd) of an n*n*n cube by one level:
// other = weighted 27-cell sum of current, minus other. Never writes the outer layer,
// so zBegin >= 1 and zEnd <= n - 1. Reads only current and the cell of other it overwrites.
// Runs fastestStencilKernel() on stepThreadCount() threads.
void stepCube(const float* current, float* other, int n, int zBegin, int zEnd);

// stepCube with the given kernel, which must be supported.
void stepCubeWith(StencilKernel kernel, const float* current, float* other, int n, int zBegin,
                  int zEnd);

// The literal update: plain loops, one cell at a time, in the stated summation order.
// Every faster kernel is proved against this one.
void stepCubeReference(const float* current, float* other, int n);

// Cell i of other as the literal update makes it from current and other (row and plane are the
// cube's strides in cells), without storing it.
float literalCell(const float* current, const float* other, std::ptrdiff_t i, std::ptrdiff_t row,
                  std::ptrdiff_t plane);
