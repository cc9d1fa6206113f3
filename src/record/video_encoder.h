// The film: raw frames piped into Debian's ffmpeg, which encodes them as H.264 in MP4.
#pragma once

#include <sys/types.h>

#include "record/frame_output.h"
#include "record/record_options.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The output of --video FILE.mp4, or null when the command line asks for none.
std::unique_ptr<FrameOutput> makeFilmOutput(const RecordOptions& options);

struct VideoEncoder {
    pid_t pid = -1;             // the running ffmpeg, or -1
    int input = -1;             // our end of its standard input
    std::string temporaryPath;  // where ffmpeg writes; renamed to finalPath when it is done
    std::string finalPath;
    int framesWritten = 0;
};

// The executable that a search of PATH finds for name, as execvp would; empty when none.
std::string findOnPath(const std::string& name);

// ffmpeg's argument vector: rgb24 frames of width x height at fps on standard input, H.264
// (yuv420p) in MP4 to output, only errors on stderr.
std::vector<std::string> videoEncoderArguments(int width, int height, int fps,
                                               const std::string& output);

// Reserves the temporary file beside finalPath that ffmpeg will fill. Answers an error line.
std::string reserveVideoFile(const std::string& finalPath, VideoEncoder& video);

// Starts ffmpeg (the path found on PATH) without a shell, in its own process group so that a
// Ctrl+C reaches only the recorder, which then closes the film itself. Answers an error line.
std::string startVideoEncoder(const std::string& ffmpeg, int width, int height, int fps,
                              VideoEncoder& video);

// Hands one frame of packed red, green, blue bytes to ffmpeg. Answers an error line.
std::string writeVideoFrame(VideoEncoder& video, const std::vector<std::uint8_t>& rgb);

// Ends the input, waits for ffmpeg and, when it succeeded, puts the film under its final name.
// On failure nothing is left behind. Answers an error line.
std::string finishVideo(VideoEncoder& video);

// Kills ffmpeg's process group if it runs and removes the unfinished film.
void abandonVideo(VideoEncoder& video);
