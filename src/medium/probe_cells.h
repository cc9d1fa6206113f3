// Probes: chosen cells of a cube, read at every level of a call of sweeps as the level's slice is
// gathered, so that a cell's series over many frames costs no pass of its own over the medium.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One probed cell, by plane, row and column: level[z][y][x], x fastest in memory.
struct ProbeCell {
    int z = 0;
    int y = 0;
    int x = 0;
    bool operator==(const ProbeCell&) const = default;
};

// Why the cells cannot be probed on an n*n*n cube, or empty when they can: every index in
// 0 ... n - 1. A cell may be given more than once.
std::string probeProblem(int n, const std::vector<ProbeCell>& cells);

// The cells probed on an n*n*n cube, indexed by plane, so that each unit of a sweep finds the
// cells of its plane's rows at once. Values go out in the order the cells were given:
// values[k] is cell k's.
class ProbeCells {
public:
    // probeProblem(n, cells) must be empty.
    ProbeCells(int n, std::vector<ProbeCell> cells);

    int n() const { return n_; }
    std::size_t size() const { return cells_.size(); }
    const std::vector<ProbeCell>& cells() const { return cells_; }

    // values[k] = level's cell k for the cells in rows [yBegin, yEnd) of plane z.
    void gatherRows(const float* level, int z, int yBegin, int yEnd, float* values) const
    {
        for (int at = planeStart_[z]; at < planeStart_[z + 1]; ++at) {
            const ProbeCell& cell = cells_[order_[at]];
            if (cell.y >= yBegin && cell.y < yEnd) {
                values[order_[at]] =
                    level[(static_cast<std::size_t>(z) * n_ + cell.y) * n_ + cell.x];
            }
        }
    }

    // The cells that no step writes, those of the outer planes and rows, which the units of a
    // sweep never visit; or every cell.
    void gatherOuter(const float* level, float* values) const;
    void gatherAll(const float* level, float* values) const;

private:
    int n_;
    std::vector<ProbeCell> cells_;
    std::vector<int> order_;       // indices into cells_, by plane
    std::vector<int> planeStart_;  // n + 1 offsets into order_: plane z's are [z], [z + 1]
};
