// The parallel region of a step: a team of threads claims the pieces of the step's plan and steps
// them with one kernel, while the calling thread may first run other work.
#pragma once

#include "medium/stencil_kernel.h"
#include "medium/thread_team.h"

#include <functional>

// The threads a step runs on: omp_get_max_threads(), which is OMP_NUM_THREADS when set, else
// every hardware thread.
int stepThreadCount();

// The threads of the teams this thread starts from now on (at least 1).
void setStepThreadCount(int threads);

// Steps planes [zBegin, zEnd) of an n*n*n cube with the given kernel, which must be supported,
// on the team's threads (stepThreadCount() of OpenMP's unless a test gives another), which claim
// the pieces of planStep (StepClaims) and stream each piece's planes through its band of rows.
// The calling thread is one of them: it runs work first, if given, and the pieces it has no time
// for go to the others as they come free. When it returns, work and the step are both done; work
// runs once and must not touch the cube.
void stepInParallel(StencilKernel kernel, const float* current, float* other, int n, int zBegin,
                    int zEnd, const std::function<void()>& work,
                    const ThreadTeam& team = openMpTeam());
