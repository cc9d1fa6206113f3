// Whether the system lets this process start threads now: the kernel's limit on threads, and a
// trial of the threads themselves, which meets every other limit (ulimit -u and -v, a control
// group's pids.max, the memory for their stacks) as a parallel region would.
#pragma once

#include <string>

// "" when `threads` threads can run at once, the calling one and threads - 1 started beside it
// with the stack a new thread gets, all alive together; else one line saying what stops them.
// threads >= 1.
std::string threadStartFailure(int threads);
