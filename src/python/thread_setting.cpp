// The Python module's thread count.
#include "python/thread_setting.h"

#include <pybind11/pybind11.h>

#include <omp.h>

#include <atomic>
#include <string>

namespace {

// 0 until set: OpenMP's own count, read when a call starts.
std::atomic<int> chosenThreads{0};

}  // namespace

int moduleThreadCount()
{
    const int chosen = chosenThreads.load();
    return chosen > 0 ? chosen : omp_get_max_threads();
}

void setModuleThreadCount(int threads)
{
    if (threads < 1) {
        throw pybind11::value_error("threads=" + std::to_string(threads) +
                                    ": give a whole number from 1 on");
    }
    chosenThreads.store(threads);
}

ModuleThreads::ModuleThreads() : before_(omp_get_max_threads())
{
    omp_set_num_threads(moduleThreadCount());
}

ModuleThreads::~ModuleThreads()
{
    omp_set_num_threads(before_);
}
