// The layout of a gathered slice: the cells of one column of every plane and row of an n*n*n
// cube, plane by plane, as the view shows them (the window's column is the plane z, its row the
// row y).
#pragma once

#include <cstddef>

// Where the cell of plane z, row y lies among the n*n gathered cells.
constexpr std::size_t gatheredCellIndex(int n, int z, int y)
{
    return static_cast<std::size_t>(z) * n + y;
}

// Copies the column's cells of rows [yBegin, yEnd) of plane z of cube into gathered.
inline void gatherSliceRows(const float* cube, int n, int column, int z, int yBegin, int yEnd,
                            float* gathered)
{
    for (int y = yBegin; y < yEnd; ++y) {
        gathered[gatheredCellIndex(n, z, y)] =
            cube[(static_cast<std::size_t>(z) * n + y) * n + column];
    }
}
