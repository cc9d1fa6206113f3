// The team of threads that runs each parallel region of the medium: OpenMP's in the programs.
// The regions take the team as a parameter so that a test can run the very same regions on
// std::threads, whose synchronisation a race detector sees (libgomp's is not instrumented).
#pragma once

#include <functional>

class ThreadTeam {
public:
    virtual ~ThreadTeam() = default;
    // The threads a region plans for, at least 1.
    virtual int size() const = 0;
    // Runs body(thread, threads) once on each thread of a team, the calling thread as thread 0,
    // and returns when every one has returned. threads is the team's real size, at most size().
    virtual void run(const std::function<void(int thread, int threads)>& body) const = 0;
};

// stepThreadCount() threads of OpenMP's, the team of every region of the programs.
const ThreadTeam& openMpTeam();
