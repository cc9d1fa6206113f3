// OpenMP's team of threads for the medium's parallel regions.
#include "medium/thread_team.h"

#include "medium/parallel_step.h"

#include <omp.h>

namespace {

class OpenMpTeam final : public ThreadTeam {
public:
    int size() const override { return stepThreadCount(); }

    void run(const std::function<void(int thread, int threads)>& body) const override
    {
#pragma omp parallel
        body(omp_get_thread_num(), omp_get_num_threads());
    }
};

}  // namespace

const ThreadTeam& openMpTeam()
{
    static const OpenMpTeam team;
    return team;
}
