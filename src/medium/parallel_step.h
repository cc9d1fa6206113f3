// The parallel regions of the medium: a team of threads claims the pieces of a step's plan and
// steps them with one kernel, or carries sweeps' tiles and seams through their wavefronts, while
// the calling thread may first run other work.
#pragma once

#include "medium/stencil_kernel.h"

#include <functional>

// The threads a step runs on: omp_get_max_threads(), which is OMP_NUM_THREADS when set, else
// every hardware thread.
int stepThreadCount();

// Steps planes [zBegin, zEnd) of an n*n*n cube with the given kernel, which must be supported,
// on stepThreadCount() threads that claim the pieces of planStep (StepClaims) and stream each
// piece's planes through its band of rows. The calling thread is one of them: it runs work
// first, if given, and the pieces it has no time for go to the others as they come free. When
// it returns, work and the step are both done; work runs once and must not touch the cube.
void stepInParallel(StencilKernel kernel, const float* current, float* other, int n, int zBegin,
                    int zEnd, const std::function<void()>& work);

struct SweepJob;

// Runs every tile and seam of a job's sweeps through every front position on
// stepThreadCount() threads: each thread takes the next tile no one has taken, those of the
// earlier sweeps first, and runs it from its first unit to its last, waiting only where the
// tile outruns the streams beside it in the sweep before; on the way it runs the seams beside
// it as far as both their tiles allow, and while it waits any seam that can move. Threads
// without a tile run any seam that can move. The calling thread runs work, if given, first, and
// takes tiles after it. When it returns, work and the sweeps are all done.
void sweepInParallel(const SweepJob& job, const std::function<void()>& work);
