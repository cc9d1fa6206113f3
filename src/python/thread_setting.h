// The Python module's thread count: what its calls into the medium run on. OpenMP keeps the
// count of a parallel region per calling thread, so every call sets it on its own thread first.
#pragma once

#include <atomic>

// What the module's two extension modules share of their threads. Each links its own copy of
// this room, so _cube owns the record and _run takes it over when it loads (shareThreadRecord).
struct ThreadRecord {
    std::atomic<int> chosen{0};            // 0 until set: OpenMP's own count
    std::atomic<long> parallelProcess{0};  // the process that ran the module's threads, if any
};

// The name of _cube's capsule of its record.
constexpr const char* THREAD_RECORD_NAME = "wave_medium._cube.thread_record";

// The record this module's calls use: its own, or the one shared with it.
ThreadRecord& moduleThreadRecord();
void shareThreadRecord(ThreadRecord& record);

// The count set last, or OMP_NUM_THREADS (else every hardware thread) as at the import.
int moduleThreadCount();

// A whole number from 1 on, which the system can start as threads now (tried before it is
// taken: where libgomp cannot start a thread it ends the process); anything else raises
// ValueError. Touches no Python object, so that its binding runs it without the GIL.
void setModuleThreadCount(int threads);

// Raises RuntimeError (std::runtime_error) in a process forked from one that ran the module's
// threads: libgomp's threads do not survive a fork, and its next region would wait for them
// forever.
void requireThreadsOfThisProcess();

// While it lives, OpenMP regions started on this thread use moduleThreadCount() threads. Made
// only where the call may raise: it raises as requireThreadsOfThisProcess does.
class ModuleThreads {
public:
    ModuleThreads();
    ~ModuleThreads();
    ModuleThreads(const ModuleThreads&) = delete;
    ModuleThreads& operator=(const ModuleThreads&) = delete;

private:
    int before_;
};
