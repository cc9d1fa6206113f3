// How one step is cut into pieces that threads take as they come free, and which pieces are
// still to be taken: arithmetic on rows and planes, and atomics, with no threads of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// How a step of planes [zBegin, zEnd) of an n*n*n cube is cut into pieces that threads take as
// they come free: bands of rows, each cut into slabs of planes. A piece steps every column of
// its rows, so the pieces together cover each interior cell of those planes exactly once.
struct StepPlan {
    int n = 0;
    int zBegin = 0;
    int zEnd = 0;
    int bands = 0;   // bands of rows, at least one per thread where there are rows enough
    int slabs = 0;   // slabs of planes in each band
    int pieces = 0;  // bands * slabs; 0 when there is nothing to step
};

// Rows [yBegin, yEnd) of planes [zBegin, zEnd), never empty.
struct StepPiece {
    int yBegin;
    int yEnd;
    int zBegin;
    int zEnd;
};

// The plan for a team of threads threads (fewer than 1 count as 1). Bands start on odd rows, so
// that all but the last hold an even number of rows, which the kernels step in pairs.
StepPlan planStep(int n, int zBegin, int zEnd, int threads);

// Piece index, 0 <= index < plan.pieces. Consecutive pieces lie in different bands of the same
// slab of planes, so threads that start together work on different rows.
StepPiece pieceOf(const StepPlan& plan, int index);

// Which slabs of each band of a plan are still to be stepped. Every thread of a team first
// takes the slabs of its own bands in order, so that it streams the planes through a band
// without fetching any twice, then the last slabs of the other bands, as it comes free.
class StepClaims {
public:
    explicit StepClaims(const StepPlan& plan);
    // Claims a piece for thread thread of a team of threads; false when none is left.
    bool claim(int thread, int threads, StepPiece& piece);
    const StepPlan& plan() const { return plan_; }

private:
    StepPlan plan_;
    // Per band: the first slab not taken (low half) and one past the last (high half).
    std::unique_ptr<std::atomic<std::uint64_t>[]> slabs_;
};
