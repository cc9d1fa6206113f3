// The plan of a sweep, and what a sweep is: several time steps of a cube in one pass over its
// planes, as a wavefront in which each level trails the one before by one plane, cut across the
// rows into tiles that shrink from level to level and the seams between them that grow. Pure
// arithmetic; the threads are a number here.
#pragma once

#include <vector>

// The deepest sweep: levels in flight, each with its gathered slice (a plane's worth of cells
// on the medium), stay some tens of MB.
constexpr int MAX_SWEEP_DEPTH = 8;

// The most levels in one call, 8 sweeps of the deepest: a bound on what a caller hands over at
// once (each level may carry a gathered slice and a source), well above the recorder's calls.
constexpr int MAX_SWEPT_LEVELS = 8 * MAX_SWEEP_DEPTH;

// Planes by which each level trails the one before.
constexpr int SWEEP_PLANE_LAG = 1;

// Tiles per thread: a thread takes the next tile when it has finished one, so a thread that the
// system slows down takes fewer. Smaller tiles share the work more evenly, but step fewer rows a
// call and leave more to the seams (measured: docs/performance.md).
constexpr int SWEEP_TILES_PER_THREAD = 2;

// Bytes that a tile's levels in flight, depth + 3 planes of both arrays across its rows, may
// take, as a multiple of a core's L2: with few threads the tiles are cut narrower to stay about
// this size (measured: docs/performance.md). Where the L2's size is not known, SWEEP_TILE_BYTES.
constexpr long long SWEEP_TILE_BYTES_PER_L2_BYTE = 2;
constexpr long long SWEEP_TILE_BYTES = 2 * 1024 * 1024;

// A sweep
// =======
// A sweep runs depth time steps (levels 0 ... depth - 1) in one pass over the planes 1 ... n-2,
// in place in the cube's two arrays: level j overwrites the array that holds level j - 2 (the
// two-level step other = S(current) - other), so only the planes that the levels in flight
// touch need to stay in the caches, about depth + 3 planes of each array.
//
// Fronts. At front position f, level j steps plane 1 + f - j (SWEEP_PLANE_LAG = 1), where that
// plane lies inside. Depth 4:
//
//     front f        0  1  2  3  4  ...  n-3  n-2  n-1  n
//     level 0 plane  1  2  3  4  5  ...  n-2
//     level 1 plane     1  2  3  4  ...  n-3  n-2
//     level 2 plane        1  2  3  ...  n-4  n-3  n-2
//     level 3 plane           1  2  ...  n-5  n-4  n-3  n-2
//
// Level j at plane p reads level j - 1 at planes p - 1 ... p + 1, stepped at front positions
// f - 2, f - 1 and f (the last one by the lower level of the same front position), and reads and
// overwrites level j - 2 at plane p, whose last other reader, level j - 1 at plane p + 1, is of
// the same front position too. So the units of one stream of rows run in the order of the unit
// index unit = f * depth + j (unitOf, frontOf, levelOf), and each reads only what earlier units
// wrote.
//
// Streams. Rows 1 ... n-2 are cut into tiles; at level j a tile leaves out j rows on each side
// that faces another tile, and the seam between two tiles steps those rows, 2j at level j. In
// row order the streams are tile 0, seam 0, tile 1, seam 1, ..., the last tile:
//
//     level 0   |tile 0      |tile 1      |tile 2      |
//     level 1   |tile 0     |s|tile 1    |s|tile 2     |
//     level 2   |tile 0    |sea|tile 1  |sea|tile 2    |
//
// Three rules make a call of sweeps give exactly what single steps give:
//
// 1. A tile runs its units in order, on one thread. Its level j rows read its level j - 1 rows
//    and one row on each side, which lie inside its own wider rows of level j - 1: a tile needs
//    nothing of any other stream of its sweep.
// 2. A seam's unit waits until both tiles beside it have finished every unit before it. Its
//    rows read the tiles' rows of level j - 1 beside it, written by earlier units of theirs, and
//    overwrite rows of level j - 2 that the tiles' level j - 1 units read, also earlier ones.
//    The tiles' later units never touch what the seam still reads: a tile's level j + 1 stays
//    two rows clear of the seam's level j rows and of the rows they read.
// 3. In a call of several sweeps, a tile of sweep s waits, before its units at front position
//    f, until the five streams around it in sweep s - 1 (the tiles beside it, its own tile and
//    the two seams between) have finished every level through plane f + 2
//    (sweepUnitsNeededBefore). Its first level reads the last level of sweep s - 1 at planes up
//    to f + 2 on its rows and one row beyond, and overwrites the level before that, which those
//    streams read there; its later levels read less.
//
// Rule 3 looks back one sweep only, and that is enough even when a level of sweep s reads one
// written longer ago. A reversal makes the next level overwrite the array the level before it
// wrote, reading the neighbours of the level before that; with a reversal after every level,
// every level reads the same array, written in sweep s - 2 or earlier. Each tile of sweep s - 1
// that sweep s waited for had itself waited, at the same front position plus two, for the five
// streams around it in sweep s - 2, and so on back: what a unit reads was finished before any
// stream it waits for could move past it.
//
// Deadlock: threads take tiles in order, every tile of sweep s - 1 before any of sweep s, and a
// tile waits only for sweep s - 1; the tiles of the oldest unfinished sweep wait for nothing, and
// each seam is run by whichever thread last lets it move.
struct SweepPlan {
    int n = 0;
    int depth = 0;
    int tiles = 0;           // tiles of rows; a seam between each two
    bool narrowing = false;  // the tiles narrow from the first to the last, else even
};

// The front positions of a sweep of levels levels on the plan's cube (its depth, or fewer in the
// last sweep of a call): the planes to step and each level's lag behind the one before; 0 where
// there is nothing to step.
int sweepFronts(const SweepPlan& plan, int levels);

// The plan for depth levels on threads threads (fewer than 1 count as 1), with
// SWEEP_TILES_PER_THREAD tiles for each, more where the tiles' levels in flight would outgrow
// tileBytes, fewer where the rows are too few for the seams to fit between them: the smallest
// tile holds at least 2 * depth rows.
SweepPlan planSweep(int n, int depth, int threads, long long tileBytes);

// The plane that level runs at front position front, or 0 when none does.
int sweepPlane(const SweepPlan& plan, int front, int level);

// Streams in the plan: its tiles and the seams between them.
int sweepStreams(const SweepPlan& plan);

// Whether a stream is a seam (odd streams) rather than a tile (even ones).
bool sweepIsSeam(int stream);

// Rows [yBegin, yEnd) of a stream at a level, empty when yBegin == yEnd. At each level the
// streams' rows cover rows 1 ... n-2 in order, each once.
struct SweepRows {
    int yBegin;
    int yEnd;
};
SweepRows sweepStreamRows(const SweepPlan& plan, int stream, int level);

// Which array each level overwrites, given after which levels time is reversed:
// true for the array that was current before the sweep. Level 0 overwrites the current array
// (the step exchanges the roles, then writes the other one); with no reversal between two levels
// the next overwrites the array the one before read, with one the same array again.
std::vector<bool> sweepOverwritesCurrent(const std::vector<bool>& reverseAfter);

// Whether the roles after the sweep are exchanged against those before it.
bool sweepExchangesRoles(const std::vector<bool>& reverseAfter);
