// The row kernels, one per instruction set; private to the medium, which calls them through
// stepPiece.
#pragma once

// Each kernel steps rows [yBegin, yEnd) of plane z of an n*n*n cube, 1 <= yBegin, yEnd <= n - 1,
// 1 <= z <= n - 2: other = weighted 27-cell sum of current, minus other, in the literal order.
void stepRowsPortable(const float* current, float* other, int n, int z, int yBegin, int yEnd);
#if defined(__x86_64__)
void stepRowsAvx2(const float* current, float* other, int n, int z, int yBegin, int yEnd);
void stepRowsAvx512(const float* current, float* other, int n, int z, int yBegin, int yEnd);
#endif
