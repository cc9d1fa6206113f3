// The signals that stop a recording (Ctrl+C, SIGTERM, SIGHUP): noted by their handler, read by
// the run's threads; a second one ends the recorder at once.
#pragma once

#include <sys/types.h>

#include <string>

// Installs the handler for SIGINT, SIGTERM and SIGHUP, and ignores SIGPIPE, so that ffmpeg's end
// of the pipe closing shows as EPIPE, and SIGXFSZ, so that a write past the file-size limit
// fails with EFBIG (in ffmpeg too) rather than ending the recorder. Calls that a signal
// interrupts resume (SA_RESTART), so a frame being written is written whole. The first signal
// stops the run and lets the outputs finish.
void catchStopSignals();

// Starts the thread that a second signal wakes, during a long finish (a level's fsync, an
// ffmpeg that hangs), to end the recorder within the moment: the child group set below is
// killed, every temporary file of the outputs removed (see removeEveryTemporaryAndStop), one
// line said, and the status is 128 + the signal. A second signal before it starts takes effect
// as it starts. Answers an error line.
std::string watchForSecondSignal();

// The stop signal caught so far, or 0. Any thread may read it while the handler runs on any.
int stopSignal();

// The process group that a second signal kills with the recorder (ffmpeg's), or 0 for none.
void setChildGroup(pid_t group);
