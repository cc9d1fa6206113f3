// The signals that stop a recording (Ctrl+C, SIGTERM, SIGHUP): noted by their handler, read by
// the run's threads.
#pragma once

// Installs the handler for SIGINT, SIGTERM and SIGHUP, and ignores SIGPIPE, so that ffmpeg's end
// of the pipe closing shows as EPIPE, and SIGXFSZ, so that a write past the file-size limit
// fails with EFBIG (in ffmpeg too) rather than ending the recorder. Writes and waits that a signal
// interrupts are resumed (both retry on EINTR), so a frame being written is written whole.
void catchStopSignals();

// The stop signal caught so far, or 0. Any thread may read it while the handler runs on any.
int stopSignal();
