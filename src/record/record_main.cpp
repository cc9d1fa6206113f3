// wave-medium-record: runs the frames of the interactive program headless and writes the chosen
// ones to its outputs: a PNG sequence, an H.264 film, the medium's values as HDF5, or several.
#include "app/frame_loop.h"
#include "app/frame_start.h"
#include "app/memory_check.h"
#include "app/requested_kernel.h"
#include "app/sweep_depth_choice.h"
#include "app/swept_frames.h"
#include "medium/medium.h"
#include "medium/parallel_step.h"
#include "record/frame_output.h"
#include "record/frame_pixels.h"
#include "record/progress_bar.h"
#include "record/record_options.h"
#include "record/recorder_threads.h"
#include "record/stop_signal.h"
#include "system/memory_offer.h"
#include "view/surface.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int EXIT_RUN_FAILED = 1;
constexpr int EXIT_BAD_REQUEST = 2;

// The recorder's lines on stderr: the progress line on a terminal, and one line for whatever
// ends the run early, on a line of its own after the progress.
class Messages {
public:
    void say(const std::string& message)
    {
        endProgress();
        std::fprintf(stderr, "%s: %s\n", RECORDER_NAME, message.c_str());
    }

    void progress(int frame, int lastFrame, double framesPerSecond)
    {
        std::fprintf(stderr, "\r%s\033[K",
                     formatProgress(frame, lastFrame, framesPerSecond).c_str());
        std::fflush(stderr);
        shown_ = true;
    }

    void endProgress()
    {
        if (shown_) {
            std::fputc('\n', stderr);
            shown_ = false;
        }
    }

private:
    bool shown_ = false;
};

// One recording: what it writes to, the frames so far and why it stopped. The writing thread
// presents the frames; main reads the counts once the run is over.
class Recording {
public:
    explicit Recording(const RecordOptions& options)
        : options_(options), outputs_(makeFrameOutputs(options))
    {
    }

    // Everything that can be checked is checked before the medium's 1.9 GB are touched: the
    // environment's requests, each output's place, the memory, the surfaces. Answers 0, or the
    // exit status after saying why.
    int prepare()
    {
        // Once the options are known to be sound: a fault of the environment, so status 1.
        if (const std::string error = useRequestedStencilKernel(); !error.empty()) {
            return refuse(EXIT_RUN_FAILED, error);
        }
        std::string sweepError;
        sweepDepth_ =
            chooseSweepDepth(std::getenv(SWEEP_VARIABLE), stencilKernelInUse(), sweepError);
        if (!sweepDepth_) {
            return refuse(EXIT_RUN_FAILED, sweepError);
        }
        catchStopSignals();
        if (const int threads =
                recorderStepThreads(hardwareThreadCount(), std::getenv("OMP_NUM_THREADS"));
            threads > 0) {
            setStepThreadCount(threads);
        }
        MemoryNeeds outputNeeds;
        for (std::size_t i = 0; i < outputs_.size(); ++i) {
            prepared_ = i + 1;  // a refusal or a throw removes its own reservations too
            if (const std::string error = outputs_[i]->prepare(); !error.empty()) {
                return refuse(EXIT_BAD_REQUEST, error);
            }
            outputNeeds.memory += outputs_[i]->needs().memory;
            outputNeeds.addressSpace += outputs_[i]->needs().addressSpace;
        }
        prepared_ = outputs_.size();
        if (const std::string shortage = systemMemoryShortage(
                recorderNeeds(stepThreadCount(), threadStackBytes(), outputNeeds));
            !shortage.empty()) {
            return refuse(EXIT_RUN_FAILED, shortage);
        }
        if (const std::string error = watchForSecondSignal(); !error.empty()) {
            return refuse(EXIT_RUN_FAILED, error);
        }
        // The same pictures as the window: its pixel layout, the same mark surface and labels.
        // No video subsystem, so no display is needed.
        if (const std::optional<StartFailure> failure = startTextLibrary()) {
            return refuse(EXIT_RUN_FAILED, failure->what + ": " + failure->why);
        }
        screen_ = createFrameSurface();
        if (screen_ == nullptr) {
            return refuse(EXIT_RUN_FAILED,
                          std::string("cannot create the frame surface: ") + SDL_GetError());
        }
        if (const std::optional<StartFailure> failure = makeFrameArt(art_)) {
            return refuse(EXIT_RUN_FAILED, failure->what + ": " + failure->why);
        }
        return 0;
    }

    // Runs frame 0 to the last written, or until a signal or a failure stops it.
    void run()
    {
        initMedium();
        showProgress_ = isatty(STDERR_FILENO) == 1;
        start_ = std::chrono::steady_clock::now();
        if (stopSignal() != 0) {
            return;
        }
        // The keys are known before the run, so the medium may advance by sweeps; only the
        // frames written are gathered and drawn, alongside the next sweep or step.
        SweptFrames swept;
        swept.depth = *sweepDepth_;
        swept.lastFrame = options_.frames.last;
        swept.shown = [this](int frame) { return inFrameRange(options_.frames, frame); };
        swept.scripted = [this](int frame) { return recorderCommand(options_, frame, false); };
        if (!options_.volumeFrames.empty()) {
            swept.wholeLevel = [this](int frame) { return keepsWholeLevel(options_, frame); };
        }
        if (!options_.probes.empty()) {
            probes_.emplace(MEDIUM_SIZE, options_.probes);
            swept.probes = &*probes_;
        }
        swept.present = [this](const GatheredFrame& frame, SDL_Surface* screen) {
            return present(frame, screen);
        };
        runSweptFrames(screen_, art_.markSurface, art_.labels, swept);
        messages_.endProgress();
    }

    // Commits the outputs, or abandons them after a failure, and says how the run ended.
    // Answers the exit status.
    int finish()
    {
        if (!failure_.empty()) {
            return abandonAll();
        }
        std::string finishError;
        for (const auto& output : outputs_) {
            if (const std::string error = output->finish(); !error.empty()) {
                finishError += (finishError.empty() ? "" : "; ") + error;
            }
        }
        const int signal = stopSignal();
        std::string interruption;
        if (signal != 0) {
            interruption = frame_ < 0 ? "interrupted before the first frame"
                                      : "interrupted at frame " + std::to_string(frame_);
        }
        if (!finishError.empty()) {
            messages_.say(interruption.empty() ? finishError : interruption + "; " + finishError);
            return signal != 0 ? 128 + signal : EXIT_RUN_FAILED;
        }
        if (signal != 0) {
            messages_.say(interruption + "; " + keptFramesClause(written_, first_, last_));
            return 128 + signal;
        }
        return 0;
    }

    // After a throw anywhere in the recording: the outputs prepared are abandoned as after a
    // failed write. Answers the exit status.
    int fail(const std::string& why)
    {
        failure_ = why;
        return abandonAll();
    }

    ~Recording()
    {
        for (SDL_Surface* surface : art_.labels.surfaces) {
            SDL_FreeSurface(surface);
        }
        SDL_FreeSurface(art_.markSurface);
        SDL_FreeSurface(screen_);
    }

    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

private:
    // Abandons the outputs prepared and says the failure with what each keeps.
    int abandonAll()
    {
        std::string kept;
        for (std::size_t i = 0; i < prepared_ && i < outputs_.size(); ++i) {
            outputs_[i]->abandon();
            if (const std::string clause = outputs_[i]->kept(); !clause.empty()) {
                kept += "; " + clause;
            }
        }
        messages_.say(failure_ + kept);
        return EXIT_RUN_FAILED;
    }

    // A refusal before any frame: the outputs prepared so far leave nothing behind.
    int refuse(int status, const std::string& line)
    {
        for (std::size_t i = 0; i < prepared_ && i < outputs_.size(); ++i) {
            outputs_[i]->abandon();
        }
        messages_.say(line);
        return status;
    }

    // On the writing thread, for every frame in order: the frame to every output when it is
    // written, then the frame's command. After a stop signal or a failure no frame is written,
    // and the command is quit: no call of sweeps starts after it, so the medium goes on by the
    // call under way at most.
    Command present(const GatheredFrame& gathered, SDL_Surface* screen)
    {
        const int frame = gathered.plan.frame;
        frame_ = frame;
        if (gathered.probed != nullptr && stopSignal() == 0 && failure_.empty() &&
            frame >= options_.frames.first) {
            for (const auto& output : outputs_) {
                if (failure_ = output->probe(frame, gathered.probed); !failure_.empty()) {
                    break;
                }
            }
        }
        if (stopSignal() == 0 && failure_.empty() && inFrameRange(options_.frames, frame)) {
            surfaceToRgb(screen, rgb_, RgbThreads::calling);
            WrittenFrame written;
            written.frame = frame;
            written.drawn = gathered.plan.drawn;
            written.rgb = &rgb_;
            written.width = screen->w;
            written.height = screen->h;
            written.slice = gathered.slice;
            written.level = gathered.level;
            for (const auto& output : outputs_) {
                if (failure_ = output->write(written); !failure_.empty()) {
                    break;
                }
            }
            if (failure_.empty()) {
                if (written_ == 0) {
                    first_ = frame;
                }
                last_ = frame;
                ++written_;
            }
        }
        if (showProgress_) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
            const double rate = frame > 0 && seconds > 0 ? (frame + 1) / seconds : 0;
            messages_.progress(frame, options_.frames.last, rate);
        }
        return recorderCommand(options_, frame, stopSignal() != 0 || !failure_.empty());
    }

    const RecordOptions& options_;
    FrameOutputs outputs_;
    std::size_t prepared_ = 0;  // outputs whose prepare was called
    std::optional<int> sweepDepth_;
    std::optional<ProbeCells> probes_;  // options_.probes on the medium, when there are any
    SDL_Surface* screen_ = nullptr;
    FrameArt art_;
    Messages messages_;
    bool showProgress_ = false;
    std::chrono::steady_clock::time_point start_;
    std::vector<std::uint8_t> rgb_;
    int frame_ = -1;  // the frame presented last, counted from 0 whatever the counter says
    int written_ = 0;
    int first_ = -1;
    int last_ = -1;
    std::string failure_;
};

// What was thrown, as the clause that begins the failure's line.
std::string thrownReason(const std::exception_ptr& thrown)
{
    std::string reason;
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    } catch (const std::exception& error) {
        reason = std::string("an unexpected failure: ") + error.what();
    } catch (...) {
        reason = "an unexpected failure";
    }
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    return reason;
}

int record(const RecordOptions& options)
{
    Recording recording(options);
    try {
        if (const int status = recording.prepare(); status != 0) {
            return status;
        }
        recording.run();
        return recording.finish();
    } catch (...) {
        return recording.fail(thrownReason(std::current_exception()));
    }
}

int runCommandLine(int argc, char** argv)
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
        std::fprintf(stderr, "%s: %s\n", RECORDER_NAME, parsed.error.c_str());
        return EXIT_BAD_REQUEST;
    case ParsedCommandLine::Action::Record:
        break;
    }
    return record(parsed.options);
}

}  // namespace

int main(int argc, char** argv)
{
    // A throw before any output is prepared leaves nothing to abandon.
    try {
        return runCommandLine(argc, argv);
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", RECORDER_NAME,
                     thrownReason(std::current_exception()).c_str());
        return EXIT_RUN_FAILED;
    }
}
