// wave-medium-record: runs the frames of the interactive program headless and writes the chosen
// ones as a PNG sequence, an H.264 film, or both.
#include "app/frame_loop.h"
#include "app/frame_start.h"
#include "app/kernel_choice.h"
#include "app/memory_check.h"
#include "app/sweep_depth_choice.h"
#include "app/swept_frames.h"
#include "medium/medium.h"
#include "medium/parallel_step.h"
#include "record/frame_pixels.h"
#include "record/png_frames.h"
#include "record/progress_bar.h"
#include "record/record_options.h"
#include "record/video_encoder.h"
#include "system/output_files.h"
#include "view/surface.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int EXIT_RUN_FAILED = 1;
constexpr int EXIT_BAD_REQUEST = 2;

volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int signal)
{
    stopSignal = signal;
}

// The handler only notes the signal: the run stops after the frame it is on, whose command is
// then quit. A write to ffmpeg's pipe or the wait for ffmpeg that the signal interrupts is
// resumed (both retry on EINTR), so the frame being written is written whole; a Ctrl+C does not
// cut short a write that ffmpeg is slow to take. ffmpeg's end of the pipe closing shows as
// EPIPE, not as a signal.
void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

// What exists on disk before the first frame, so that a run that stops early leaves none of it.
struct Preparation {
    std::string createdFolder;
    VideoEncoder video;
};

Preparation prepared;
bool progressShown = false;

void say(const std::string& message)
{
    if (progressShown) {
        std::fputc('\n', stderr);
        progressShown = false;
    }
    std::fprintf(stderr, "%s: %s\n", RECORDER_NAME, message.c_str());
}

[[noreturn]] void failBeforeFrames(int status, const std::string& message)
{
    abandonVideo(prepared.video);
    if (!prepared.createdFolder.empty()) {
        rmdir(prepared.createdFolder.c_str());
    }
    say(message);
    std::exit(status);
}

struct Recording {
    explicit Recording(const RecordOptions& chosen) : options(chosen) {}
    const RecordOptions& options;
    bool showProgress = false;
    std::chrono::steady_clock::time_point start;
    std::vector<std::uint8_t> rgb;
    int frame = -1;  // the frame being run, counted from 0 whatever the frame counter says
    int framesWritten = 0;
    int firstWritten = -1;
    int lastWritten = -1;
    std::string failure;
};

bool isWritten(const FrameRange& range, int frame)
{
    return frame >= range.first && frame <= range.last && (frame - range.first) % range.step == 0;
}

void presentFrame(Recording& run, SDL_Surface* screen)
{
    ++run.frame;
    if (stopSignal != 0 || !isWritten(run.options.frames, run.frame)) {
        return;
    }
    surfaceToRgb(screen, run.rgb);
    if (!run.options.outDirectory.empty()) {
        run.failure =
            writePngFrame(run.options.outDirectory, run.frame, run.rgb, screen->w, screen->h);
    }
    if (run.failure.empty() && !run.options.videoFile.empty()) {
        run.failure = writeVideoFrame(prepared.video, run.rgb);
    }
    if (run.failure.empty()) {
        ++run.framesWritten;
        if (run.firstWritten < 0) {
            run.firstWritten = run.frame;
        }
        run.lastWritten = run.frame;
    }
}

Command frameCommand(Recording& run)
{
    if (run.showProgress) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
        const double rate = run.frame > 0 && seconds > 0 ? (run.frame + 1) / seconds : 0;
        std::fprintf(stderr, "\r%s\033[K",
                     formatProgress(run.frame, run.options.frames.last, rate).c_str());
        std::fflush(stderr);
        progressShown = true;
    }
    return recorderCommand(run.options, run.frame, stopSignal != 0 || !run.failure.empty());
}

std::string keptFrames(const Recording& run)
{
    if (run.framesWritten == 0) {
        return "no frames were finished";
    }
    return "kept " + std::to_string(run.framesWritten) + " finished frame" +
           (run.framesWritten == 1 ? "" : "s") + " (" + std::to_string(run.firstWritten) + " to " +
           std::to_string(run.lastWritten) + ")";
}

}  // namespace

int main(int argc, char** argv)
{
    const ParsedCommandLine parsed =
        parseRecordCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.action) {
    case ParsedCommandLine::Action::Help:
        std::fputs(recordUsage().c_str(), stdout);
        return 0;
    case ParsedCommandLine::Action::Version:
        std::printf("%s %s\n", RECORDER_NAME, RECORDER_VERSION);
        return 0;
    case ParsedCommandLine::Action::Fail:
        failBeforeFrames(EXIT_BAD_REQUEST, parsed.error);
    case ParsedCommandLine::Action::Record:
        break;
    }
    const RecordOptions& options = parsed.options;
    // Before any work, once the options are known to be sound: a fault of the environment, so
    // status 1.
    if (const std::string error = useRequestedStencilKernel(); !error.empty()) {
        failBeforeFrames(EXIT_RUN_FAILED, error);
    }
    std::string sweepError;
    const std::optional<int> sweepDepth = chooseSweepDepth(std::getenv(SWEEP_VARIABLE), sweepError);
    if (!sweepDepth) {
        failBeforeFrames(EXIT_RUN_FAILED, sweepError);
    }
    catchStopSignals();

    // Everything that can be checked is checked before the medium's 1.9 GB are touched.
    std::string ffmpeg;
    if (!options.videoFile.empty()) {
        ffmpeg = findOnPath("ffmpeg");
        if (ffmpeg.empty()) {
            failBeforeFrames(EXIT_BAD_REQUEST,
                             "cannot write " + options.videoFile +
                                 ": ffmpeg is not on PATH (Debian package ffmpeg)");
        }
    }
    if (!options.outDirectory.empty()) {
        bool created = false;
        const std::string error = prepareOutputFolder(options.outDirectory, created);
        if (!error.empty()) {
            failBeforeFrames(EXIT_BAD_REQUEST, error);
        }
        if (created) {
            prepared.createdFolder = options.outDirectory;
        }
    }
    if (!options.videoFile.empty()) {
        const std::string error = reserveVideoFile(options.videoFile, prepared.video);
        if (!error.empty()) {
            failBeforeFrames(EXIT_BAD_REQUEST, error);
        }
    }

    if (const std::string shortage = systemMemoryShortage(
            recorderNeeds(stepThreadCount(), threadStackBytes(), !options.videoFile.empty()));
        !shortage.empty()) {
        failBeforeFrames(EXIT_RUN_FAILED, shortage);
    }

    // The same pictures as the window: its pixel layout, the same mark surface and labels. No
    // video subsystem, so no display is needed.
    if (const std::optional<StartFailure> failure = startTextLibrary()) {
        failBeforeFrames(EXIT_RUN_FAILED, failure->what + ": " + failure->why);
    }
    static SDL_Surface* const screen = createFrameSurface();
    if (screen == nullptr) {
        failBeforeFrames(EXIT_RUN_FAILED,
                         std::string("cannot create the frame surface: ") + SDL_GetError());
    }
    static FrameArt art;
    if (const std::optional<StartFailure> failure = makeFrameArt(art)) {
        failBeforeFrames(EXIT_RUN_FAILED, failure->what + ": " + failure->why);
    }
    if (!options.videoFile.empty()) {
        const std::string error =
            startVideoEncoder(ffmpeg, screen->w, screen->h, options.fps, prepared.video);
        if (!error.empty()) {
            failBeforeFrames(EXIT_RUN_FAILED, error);
        }
    }

    initMedium();
    Recording run(options);
    run.showProgress = isatty(STDERR_FILENO) == 1;
    run.start = std::chrono::steady_clock::now();
    if (stopSignal == 0) {
        // The keys are known before the run, so the medium may advance by sweeps; only the
        // frames written are gathered and drawn, alongside the next sweep or step.
        SweptFrames swept;
        swept.depth = *sweepDepth;
        swept.lastFrame = options.frames.last;
        swept.shown = [&options](int frame) { return isWritten(options.frames, frame); };
        swept.scripted = [&options](int frame) { return recorderCommand(options, frame, false); };
        swept.present = [&run](int frame, SDL_Surface* screen, const RunState&) {
            run.frame = frame - 1;
            presentFrame(run, screen);
            return frameCommand(run);
        };
        runSweptFrames(screen, art.markSurface, art.labels, swept);
    }
    if (progressShown) {
        std::fputc('\n', stderr);
        progressShown = false;
    }
    if (!prepared.createdFolder.empty() && run.framesWritten == 0) {
        rmdir(prepared.createdFolder.c_str());
    }

    if (!run.failure.empty()) {
        abandonVideo(prepared.video);
        std::string kept;
        if (!options.outDirectory.empty()) {
            kept += "; in " + options.outDirectory + ": " + keptFrames(run);
        }
        if (!options.videoFile.empty()) {
            kept += "; no film was written";
        }
        say(run.failure + kept);
        return EXIT_RUN_FAILED;
    }
    std::string videoError;
    if (!options.videoFile.empty()) {
        if (run.framesWritten > 0) {
            videoError = finishVideo(prepared.video);
        } else {
            abandonVideo(prepared.video);
        }
    }
    std::string interruption;
    if (stopSignal != 0) {
        interruption = run.frame < 0 ? "interrupted before the first frame"
                                     : "interrupted at frame " + std::to_string(run.frame);
    }
    if (!videoError.empty()) {
        say(interruption.empty() ? videoError : interruption + "; " + videoError);
        return stopSignal != 0 ? 128 + stopSignal : EXIT_RUN_FAILED;
    }
    if (stopSignal != 0) {
        say(interruption + "; " + keptFrames(run));
        return 128 + stopSignal;
    }
    return 0;
}
