// The threads of a sweep.
#pragma once

#include "sweep.h"

#include <functional>

// Runs every band of the job through every front position on omp_get_max_threads() threads.
// The calling thread runs work, if given, first; meanwhile its bands are taken on by the
// others as they wait. When it returns, work and the sweep are both done.
void runSweep(const SweepJob& job, const std::function<void()>& work);
