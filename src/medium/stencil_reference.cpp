// The literal update, built without auto-vectorisation: one cell at a time, as written.
#include "medium/stencil.h"

#include "medium/stencil_cell.h"

void stepCubeReference(const float* current, float* other, int n)
{
    for (int z = 1; z < n - 1; ++z) {
        stepRowsByCell(current, other, n, z, 1, n - 1);
    }
}

float literalCell(const float* current, const float* other, std::ptrdiff_t i, std::ptrdiff_t row,
                  std::ptrdiff_t plane)
{
    return updatedCell(current, other, i, row, plane);
}
