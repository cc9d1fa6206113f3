// The schedule of a sweep: several time steps of a cube in one pass over its planes, as a
// wavefront in which each level trails the one before by one plane, and the row bands that
// carry the wavefront. Pure arithmetic; the threads are a number here.
#pragma once

#include <vector>

// The deepest sweep: levels in flight, each with its gathered slice (a plane's worth of cells
// on the medium), stay some tens of MB.
constexpr int MAX_SWEEP_DEPTH = 8;

// Planes by which each level trails the one before. With one, a unit of level j at plane p
// reads the planes p-1 ... p+1 that the units of level j-1 wrote up to the same front
// position, so a band runs its units in order (front positions, then levels) and each one
// waits for the bands beside it to have run every unit before it. The levels in flight then
// hold about depth + 3 planes of each array (22 MB at depth 4 on the medium), inside L3; a lag
// of two planes would hold twice as many.
constexpr int SWEEP_PLANE_LAG = 1;

// Row bands per thread. Each band walks the whole wavefront and waits only for the bands beside
// it; a band whose thread is busy elsewhere, or put aside by the system, is taken on by threads
// that would wait anyway, and smaller bands share that out more evenly. Measured on a 15-core
// AMD EPYC Zen 4 (KVM guest, busy with other work) at 8 and 15 threads, depth 4: 4 bands a
// thread took 0.6-0.75 of the time per step of 1 band a thread, 2 bands between.
constexpr int SWEEP_BANDS_PER_THREAD = 4;

// A sweep of depth levels over planes 1 ... n-2 of an n*n*n cube: front position f holds the
// unit "level j at plane 1 + f - SWEEP_PLANE_LAG * j" for each level whose plane lies inside.
// Rows 1 ... n-2 are cut into bands; a band runs its units one after another, each once both
// bands beside it have finished the units before it.
struct SweepPlan {
    int n = 0;
    int depth = 0;
    int fronts = 0;  // front positions, 0 when there is nothing to step
    int bands = 0;   // bands of rows
    int threads = 0;
};

// The plan for depth levels on threads threads (fewer than 1 count as 1), with bandsPerThread
// bands for each, or fewer where the rows are too few. Bands start on odd rows, as the step's.
SweepPlan planSweep(int n, int depth, int threads, int bandsPerThread = SWEEP_BANDS_PER_THREAD);

// The plane that level runs at front position front, or 0 when none does.
int sweepPlane(const SweepPlan& plan, int front, int level);

// Rows [yBegin, yEnd) of a band, never empty; the bands together cover rows 1 ... n-2 in order.
struct SweepRows {
    int yBegin;
    int yEnd;
};
SweepRows sweepBandRows(const SweepPlan& plan, int band);

// The thread that runs a band first: each thread has a run of neighbouring bands.
int sweepBandThread(const SweepPlan& plan, int band);

// Which array each level overwrites, given after which levels time is reversed:
// true for the array that was current before the sweep. Level 0 overwrites the current array
// (the step exchanges the roles, then writes the other one); with no reversal between two levels
// the next overwrites the array the one before read, with one the same array again.
std::vector<bool> sweepOverwritesCurrent(const std::vector<bool>& reverseAfter);

// Whether the roles after the sweep are exchanged against those before it.
bool sweepExchangesRoles(const std::vector<bool>& reverseAfter);
