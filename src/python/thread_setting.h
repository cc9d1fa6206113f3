// The Python module's thread count: what its calls into the medium run on. OpenMP keeps the
// count of a parallel region per calling thread, so every call sets it on its own thread first.
#pragma once

// The count set last, or OMP_NUM_THREADS (else every hardware thread) as at the import.
int moduleThreadCount();

// A whole number from 1 on; anything else raises ValueError.
void setModuleThreadCount(int threads);

// While it lives, OpenMP regions started on this thread use moduleThreadCount() threads.
class ModuleThreads {
public:
    ModuleThreads();
    ~ModuleThreads();
    ModuleThreads(const ModuleThreads&) = delete;
    ModuleThreads& operator=(const ModuleThreads&) = delete;

private:
    int before_;
};
