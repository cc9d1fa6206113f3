// How many threads the recorder's medium steps on.
#pragma once

// The threads the recorder's medium steps on, given the hardware threads and the environment's
// OMP_NUM_THREADS (null or empty when unset): all but one, which is the frames' presenting
// thread's (a PNG there takes as long as several steps, and a presenter that shares its core with
// a step's thread holds the whole run back), unless OMP_NUM_THREADS is set or there is one
// hardware thread; 0 when OpenMP's own count stands.
int recorderStepThreads(int hardwareThreads, const char* ompNumThreads);
