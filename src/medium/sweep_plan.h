// The schedule of a sweep: several time steps of a cube in one pass over its planes, as a
// wavefront in which each level trails the one before by one plane, cut across the rows into
// tiles that shrink from level to level and the seams between them that grow. Pure arithmetic;
// the threads are a number here.
#pragma once

#include <vector>

// The deepest sweep: levels in flight, each with its gathered slice (a plane's worth of cells
// on the medium), stay some tens of MB.
constexpr int MAX_SWEEP_DEPTH = 8;

// The most levels that sweeps run one after another in one call: the next sweep's first tiles
// start while the last tiles of the one before still run, so that only the last sweep of a call
// waits for its slowest tile.
constexpr int MAX_SWEPT_LEVELS = 64;

// Planes by which each level trails the one before. With one, the unit "level j at plane p"
// reads the planes p-1 ... p+1 of the level before, which the same front position or an
// earlier one wrote, so a tile runs its units in order (front positions, then levels). The
// levels in flight then hold about depth + 3 planes of each array (22 MB at depth 4 on the
// medium), inside L3.
constexpr int SWEEP_PLANE_LAG = 1;

// Tiles per thread. A thread takes the next tile when it has finished one, so a thread that the
// system slows down takes fewer; smaller tiles share the work more evenly, but step fewer rows
// a call and leave more to the seams. Measured on a 15-core AMD EPYC Zen 4 (KVM guest, shared
// host) at 15 threads, depth 2 and 4: 1, 2, 4 and 8 tiles a thread within the host's noise of
// each other; one thread steps bands of 10 rows 1.2 x, of 4 rows 1.4 x slower a cell than of
// 41 rows, and one tile a thread leaves the sweep to its slowest thread.
constexpr int SWEEP_TILES_PER_THREAD = 2;

// Bytes that a tile's levels in flight, depth + 3 planes of both arrays across its rows, may
// take: with fewer threads the tiles are cut narrower to stay about this size, near the 1 MB L2
// of a core. Measured on the Zen 4 above, one thread, depth 8: tiles of 40 rows (2.2 MB)
// 0.93-0.98 x the single step's time per step, of 311 rows 1.07-1.21 x.
constexpr long long SWEEP_TILE_BYTES = 2 * 1024 * 1024;

// A sweep of depth levels over planes 1 ... n-2 of an n*n*n cube: front position f holds the
// unit "level j at plane 1 + f - SWEEP_PLANE_LAG * j" for each level whose plane lies inside.
//
// Rows 1 ... n-2 are cut into tiles, and level j of a tile leaves out j rows on each side that
// faces another tile; the seam between two tiles steps those rows, 2j at level j. A level j
// row reads the rows beside it of the levels before, which lie inside the tile's rows of those
// levels. So within a sweep a tile depends on nothing but itself and runs on one thread from
// its first unit to its last, and a seam's unit depends only on the units of the two tiles
// beside it up to the same one (front positions, then levels). Neither overwrites a cell the
// other still reads: a tile's next level stays two rows clear of the seam's rows. A sweep that
// follows another with the same plan reads its last two levels one row past each of its tiles'
// rows, so a tile of it depends on the tiles and seams beside it in the sweep before, and only
// as far as its own front position.
//
// The streams of units, in row order: tile 0, seam 0, tile 1, seam 1, ..., the last tile.
struct SweepPlan {
    int n = 0;
    int depth = 0;
    int fronts = 0;          // front positions, 0 when there is nothing to step
    int tiles = 0;           // tiles of rows; a seam between each two
    bool narrowing = false;  // the tiles narrow from the first to the last, else even
    int threads = 0;
};

// The plan for depth levels on threads threads (fewer than 1 count as 1), with tilesPerThread
// tiles for each, more where the tiles would outgrow SWEEP_TILE_BYTES, fewer where the rows are
// too few for the seams to fit between them: the smallest tile holds at least 2 * depth rows.
SweepPlan planSweep(int n, int depth, int threads, int tilesPerThread = SWEEP_TILES_PER_THREAD);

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
