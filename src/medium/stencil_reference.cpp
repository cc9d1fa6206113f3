// The literal update, built without auto-vectorisation: one cell at a time, as written.
#include "medium/stencil.h"

#include "medium/stencil_cell.h"

void stepCubeReference(const float* current, float* other, int n)
{
    const std::ptrdiff_t row = n;
    const std::ptrdiff_t plane = row * n;
    for (int z = 1; z < n - 1; ++z) {
        for (int y = 1; y < n - 1; ++y) {
            for (int x = 1; x < n - 1; ++x) {
                const std::ptrdiff_t i = z * plane + y * row + x;
                other[i] = updatedCell(current, other, i, row, plane);
            }
        }
    }
}

float literalCell(const float* current, const float* other, std::ptrdiff_t i, std::ptrdiff_t row,
                  std::ptrdiff_t plane)
{
    return updatedCell(current, other, i, row, plane);
}
