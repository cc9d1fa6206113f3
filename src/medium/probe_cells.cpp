// The probed cells of a cube, indexed by plane.
#include "medium/probe_cells.h"

#include <utility>

std::string probeProblem(int n, const std::vector<ProbeCell>& cells)
{
    // Stops at the first bad index, so the message names one cell by its position in the list,
    // even if later ones are bad too.
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const ProbeCell& cell = cells[k];
        for (const int index : {cell.z, cell.y, cell.x}) {
            if (index < 0 || index >= n) {
                return "probe " + std::to_string(k) + " (" + std::to_string(cell.z) + ", " +
                       std::to_string(cell.y) + ", " + std::to_string(cell.x) +
                       ") lies outside the cube's indices 0 to " + std::to_string(n - 1);
            }
        }
    }
    return {};
}

// A counting sort by plane. With n = 3 and cells in planes 2, 0, 2, the counts 0, 1, 0, 2 sum to
// planeStart_ 0, 1, 1, 3, and order_ becomes 1, 0, 2. order_ takes its size from the member
// cells_, as the parameter has been moved from.
ProbeCells::ProbeCells(int n, std::vector<ProbeCell> cells)
    : n_(n), cells_(std::move(cells)), order_(cells_.size()), planeStart_(n + 1, 0)
{
    for (const ProbeCell& cell : cells_) {
        ++planeStart_[cell.z + 1];
    }
    for (int z = 0; z < n; ++z) {
        planeStart_[z + 1] += planeStart_[z];
    }
    // The fill advances a copy, because gatherRows still needs planeStart_ unchanged.
    std::vector<int> next(planeStart_.begin(), planeStart_.end() - 1);
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        order_[next[cells_[k].z]++] = static_cast<int>(k);
    }
}

void ProbeCells::gatherOuter(const float* level, float* values) const
{
    for (int z = 0; z < n_; ++z) {
        if (z == 0 || z == n_ - 1) {
            gatherRows(level, z, 0, n_, values);
        } else {
            // Inner planes give only their first and last row; values of cells in other rows are
            // left as they were.
            gatherRows(level, z, 0, 1, values);
            gatherRows(level, z, n_ - 1, n_, values);
        }
    }
}

void ProbeCells::gatherAll(const float* level, float* values) const
{
    for (int z = 0; z < n_; ++z) {
        gatherRows(level, z, 0, n_, values);
    }
}
