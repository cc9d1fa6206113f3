// The Python module's thread count, and the process its threads belong to.
#include "python/thread_setting.h"

#include "system/thread_start.h"

#include <pybind11/pybind11.h>

#include <omp.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace {

// Holds the chosen thread count and the process that ran the threads, reached through a pointer so
// that two extension modules can use one record. A ModuleThreads object brackets a call: it
// refuses a forked child, notes this process, applies the count, and at its end restores the
// calling thread's earlier count.
ThreadRecord ownRecord;
ThreadRecord* sharedRecord = &ownRecord;

}  // namespace

ThreadRecord& moduleThreadRecord()
{
    return *sharedRecord;
}

void shareThreadRecord(ThreadRecord& record)
{
    sharedRecord = &record;
}

int moduleThreadCount()
{
    const int chosen = moduleThreadRecord().chosen.load();
    return chosen > 0 ? chosen : omp_get_max_threads();
}

void setModuleThreadCount(int threads)
{
    if (threads < 1) {
        throw pybind11::value_error("threads=" + std::to_string(threads) +
                                    ": give a whole number from 1 on");
    }
    // Tried before the store, so a refused count leaves the earlier one in force.
    if (const std::string failure = threadStartFailure(threads); !failure.empty()) {
        throw pybind11::value_error("threads=" + std::to_string(threads) + ": " + failure +
                                    ", and OpenMP would end the process; give fewer");
    }
    moduleThreadRecord().chosen.store(threads);
}

void requireThreadsOfThisProcess()
{
    const long owner = moduleThreadRecord().parallelProcess.load();
    if (owner != 0 && owner != getpid()) {
        throw std::runtime_error(
            "this process was forked from one that had run the medium's threads, which a fork "
            "does not copy, so a step here would wait for them forever: start the process with "
            "multiprocessing.get_context(\"spawn\") instead of fork");
    }
}

ModuleThreads::ModuleThreads() : before_(omp_get_max_threads())
{
    requireThreadsOfThisProcess();
    // Must follow the check: stored first, the child's own id would replace the parent's and the
    // check would pass.
    moduleThreadRecord().parallelProcess.store(getpid());
    omp_set_num_threads(moduleThreadCount());
}

ModuleThreads::~ModuleThreads()
{
    omp_set_num_threads(before_);
}
