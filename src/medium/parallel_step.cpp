// The parallel region of a step: its team claiming the plan's pieces.
#include "medium/parallel_step.h"

#include "medium/kernel_catalogue.h"
#include "medium/step_plan.h"

#include <omp.h>

int stepThreadCount()
{
    return omp_get_max_threads();
}

void setStepThreadCount(int threads)
{
    omp_set_num_threads(threads < 1 ? 1 : threads);
}

void stepInParallel(StencilKernel kernel, const float* current, float* other, int n, int zBegin,
                    int zEnd, const std::function<void()>& work, const ThreadTeam& team)
{
    StepClaims claims(planStep(n, zBegin, zEnd, team.size()));
    // An empty plan starts no team, so work has to run here: the thread 0 that would otherwise run
    // it never exists.
    if (claims.plan().pieces == 0) {
        if (work) {
            work();
        }
        return;
    }
    team.run([&](int thread, int threads) {
        if (work && thread == 0) {
            work();
        }
        // claims is one object shared by the whole team through the reference capture, while piece
        // is each thread's own. Looping until claim fails means a thread held up in work simply
        // claims fewer pieces.
        StepPiece piece;
        while (claims.claim(thread, threads, piece)) {
            stepPiece(kernel, current, other, n, piece);
        }
    });
}
