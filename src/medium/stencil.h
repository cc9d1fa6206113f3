// The 27-point update rule, on a cube of any size so that tests can run it on small cubes.
#pragma once

constexpr double FACE_WEIGHT = 0.23076923;   // each of the 6 face neighbours
constexpr double EDGE_WEIGHT = 0.1153846;    // each of the 12 edge neighbours
constexpr double CORNER_WEIGHT = 0.076923;   // each of the 8 corner neighbours
constexpr double CENTRE_WEIGHT = -1.384615;  // the cell itself
// The weights sum to 1.99999958, not 2, so a resting medium decays very slowly.

// Advances planes [zBegin, zEnd) of an n*n*n cube by one level:
// other = weighted 27-cell sum of current, minus other. Never writes the outer layer,
// so zBegin >= 1 and zEnd <= n - 1. Reads only current and the cell of other it overwrites.
void stepCube(const float* current, float* other, int n, int zBegin, int zEnd);

// How a step of planes [zBegin, zEnd) of an n*n*n cube is cut into pieces that threads take as
// they come free: bands of rows, each cut into runs of planes. A piece steps every column of
// its rows, so the pieces together cover each interior cell of those planes exactly once.
struct StepPlan {
    int n = 0;
    int zBegin = 0;
    int zEnd = 0;
    int bands = 0;   // bands of rows, at least one per thread where there are rows enough
    int runs = 0;    // runs of planes in each band
    int pieces = 0;  // bands * runs; 0 when there is nothing to step
};

// Rows [yBegin, yEnd) of planes [zBegin, zEnd), never empty.
struct StepPiece {
    int yBegin;
    int yEnd;
    int zBegin;
    int zEnd;
};

// The plan for threads threads (fewer than 1 count as 1). Bands start on odd rows, so that all
// but the last hold an even number of rows, which the kernels step in pairs.
StepPlan planStep(int n, int zBegin, int zEnd, int threads);

// Piece index, 0 <= index < plan.pieces. Consecutive pieces lie in different bands of the same
// run of planes, so threads that start together work on different rows.
StepPiece pieceOf(const StepPlan& plan, int index);

// The literal update: plain loops, one cell at a time, in the stated summation order.
// Every faster kernel is proved against this one.
void stepCubeReference(const float* current, float* other, int n);
