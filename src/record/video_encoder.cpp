// The film through ffmpeg, and the output that writes it.
#include "record/video_encoder.h"

#include "medium/medium.h"
#include "record/frame_output.h"
#include "record/stop_signal.h"
#include "system/output_files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Streams raw RGB frames through a pipe into an ffmpeg child process and gives the film its final
// name only after that child exits with status 0. FilmOutput drives the steps in order: prepare()
// finds the executable, reserves a temporary file and spawns ffmpeg, write() feeds the pipe, and
// finish() or abandon() ends the child. The steps share one VideoEncoder, where -1 in pid or input
// means there is nothing to reap or close. Failures come back as an error line, success as an
// empty string.
extern char** environ;

namespace {

// The regular-file test matters because a searchable folder also passes access() with X_OK.
bool runnable(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Waits for the child, through interruptions; answers its wait status, or -1.
int waitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

std::string describeStatus(int status)
{
    // -1 is waitFor's own failure value, not a wait status, so it must be caught before the macros
    // decode it.
    if (status == -1) {
        return "it could not be waited for";
    }
    if (WIFSIGNALED(status)) {
        return std::string("it was ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    return "it exited with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

std::string findOnPath(const std::string& name)
{
    if (name.find('/') != std::string::npos) {
        return runnable(name) ? name : std::string();
    }
    std::string search;
    if (const char* path = std::getenv("PATH")) {
        search = path;
    } else {
        // With PATH unset, the system's default search path is used. The first confstr call gives
        // the size including the final null, the second fills the buffer, and the last resize cuts
        // the null off.
        search.resize(confstr(_CS_PATH, nullptr, 0));
        confstr(_CS_PATH, search.data(), search.size());
        search.resize(std::strlen(search.c_str()));
    }
    std::size_t begin = 0;
    for (;;) {
        // An empty entry means the current folder: "/usr/bin::/bin" tries /usr/bin, then ".", then
        // /bin. On the last entry end is npos, and substr clamps the oversized length to the rest
        // of the string.
        const std::size_t end = search.find(':', begin);
        const std::string folder = search.substr(begin, end - begin);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (runnable(candidate)) {
            return candidate;
        }
        if (end == std::string::npos) {
            return {};
        }
        begin = end + 1;
    }
}

// Raw video has no header, so the size, pixel format and rate must be stated before "-i", and each
// frame must be exactly width * height * 3 bytes: 12 for 2x2. "-y" is needed because the reserved
// output file already exists, and "-f mp4" keeps the container independent of the temporary name's
// ending.
std::vector<std::string> videoEncoderArguments(int width, int height, int fps,
                                               const std::string& output)
{
    // "file:" keeps a name that starts with '-' or holds a ':' from being read as an option or
    // a protocol.
    return {"ffmpeg",
            "-hide_banner",
            "-nostdin",
            "-loglevel",
            "error",
            "-f",
            "rawvideo",
            "-pixel_format",
            "rgb24",
            "-video_size",
            std::to_string(width) + "x" + std::to_string(height),
            "-framerate",
            std::to_string(fps),
            "-i",
            "pipe:0",
            "-an",
            "-c:v",
            "libx264",
            "-pix_fmt",
            "yuv420p",
            "-crf",
            "18",
            "-movflags",
            "+faststart",
            "-f",
            "mp4",
            "-y",
            "file:" + output};
}

std::string reserveVideoFile(const std::string& finalPath, VideoEncoder& video)
{
    // Checked up front, since a folder in the way would otherwise show only when the encoded film
    // is put in place.
    struct stat info {};
    if (stat(finalPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return "cannot write " + finalPath + ": it is a folder";
    }
    // A film whose name is a link lands where the link leads, and the link stays.
    std::string target;
    if (const std::string error = resolveLinks(finalPath, target); !error.empty()) {
        return "cannot write " + finalPath + ": " + error;
    }
    const int fd = createTemporaryBeside(target, video.temporaryPath);
    if (fd < 0) {
        return "cannot write " + finalPath + ": " + std::strerror(errno);
    }
    // Only the name is kept; ffmpeg opens the file itself by path.
    close(fd);
    video.finalPath = target;
    return {};
}

std::string startVideoEncoder(const std::string& ffmpeg, int width, int height, int fps,
                              VideoEncoder& video)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return std::string("cannot start ffmpeg: ") + std::strerror(errno);
    }
    const std::vector<std::string> arguments =
        videoEncoderArguments(width, height, fps, video.temporaryPath);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int error =
        posix_spawn(&video.pid, ffmpeg.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    if (error != 0) {
        close(pipeEnds[1]);
        video.pid = -1;
        return "cannot start " + ffmpeg + ": " + std::strerror(error);
    }
    video.input = pipeEnds[1];
    setChildGroup(video.pid);
    return {};
}

std::string writeVideoFrame(VideoEncoder& video, const std::vector<std::uint8_t>& rgb)
{
    if (!writeAll(video.input, rgb.data(), rgb.size())) {
        // EPIPE is seen here only while SIGPIPE is ignored; otherwise the signal would end the
        // recorder.
        if (errno == EPIPE) {
            return "cannot write " + video.finalPath + ": ffmpeg stopped reading the frames";
        }
        return "cannot write " + video.finalPath + ": " + std::strerror(errno);
    }
    ++video.framesWritten;
    return {};
}

std::string finishVideo(VideoEncoder& video)
{
    close(video.input);
    video.input = -1;
    const int status = waitFor(video.pid);
    setChildGroup(0);
    video.pid = -1;
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        removeTemporary(video.temporaryPath);
        return "cannot write " + video.finalPath + ": ffmpeg failed, " + describeStatus(status);
    }
    if (const int error = commitTemporary(video.temporaryPath, video.finalPath); error != 0) {
        return "cannot write " + video.finalPath + ": " + std::strerror(error);
    }
    return {};
}

void abandonVideo(VideoEncoder& video)
{
    if (video.input >= 0) {
        close(video.input);
        video.input = -1;
    }
    if (video.pid > 0) {
        // The whole group, and at once: the film is dropped, and an ffmpeg that hangs would
        // hold the recorder up.
        kill(-video.pid, SIGKILL);
        waitFor(video.pid);
        setChildGroup(0);
        video.pid = -1;
    }
    if (!video.temporaryPath.empty()) {
        removeTemporary(video.temporaryPath);
    }
}

namespace {

// The most that the frames ffmpeg holds back (the encoder's look-ahead and threads) and its
// closing can add to the film: each frame at most its size as 4:2:0 before encoding, and the
// index at the end a few bytes a frame.
constexpr std::uint64_t HELD_BACK_FRAMES = 64;
constexpr std::uint64_t FILM_FRAME_BYTES = MEDIUM_SIZE * MEDIUM_SIZE * 3 / 2;
constexpr std::uint64_t INDEX_BYTES_PER_FRAME = 64;
constexpr std::uint64_t CLOSING_BYTES = 1024 * 1024;

// ffmpeg, a process of its own: its memory counts against the same machine and control group as
// the recorder's (measured: docs/memory.md).
constexpr std::uint64_t FFMPEG_MEMORY = 256ull * 1024 * 1024;

// --video FILE.mp4 [--fps N]: the frames piped into ffmpeg as they come; the film appears under
// its name once ffmpeg has closed it.
class FilmOutput : public FrameOutput {
public:
    FilmOutput(const std::string& path, int fps) : path_(path), fps_(fps) {}

    std::string prepare() override
    {
        const std::string ffmpeg = findOnPath("ffmpeg");
        if (ffmpeg.empty()) {
            return "cannot write " + path_ + ": ffmpeg is not on PATH (Debian package ffmpeg)";
        }
        if (std::string error = reserveVideoFile(path_, video_); !error.empty()) {
            return error;
        }
        if (const int fd = open(video_.temporaryPath.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            largest_ = largestFileSize(fd);
            close(fd);
        }
        return startVideoEncoder(ffmpeg, MEDIUM_SIZE, MEDIUM_SIZE, fps_, video_);
    }

    std::string write(const WrittenFrame& frame) override
    {
        if (!fits()) {
            atLimit_ = true;
            return "cannot write " + path_ + ": " + std::strerror(EFBIG);
        }
        if (std::string error = writeVideoFrame(video_, *frame.rgb); !error.empty()) {
            return error;
        }
        if (video_.framesWritten == 1) {
            first_ = frame.frame;
        }
        last_ = frame.frame;
        return {};
    }

    std::string finish() override
    {
        // A run that ends before its first frame drops the film and counts as success, not as an
        // error.
        if (video_.framesWritten == 0) {
            abandonVideo(video_);
            return {};
        }
        return finishVideo(video_);
    }

    // A film stopped at its size limit is closed with the frames before, which ffmpeg still
    // has room to finish; after any other failure it is dropped.
    void abandon() override
    {
        if (atLimit_ && video_.framesWritten > 0 && video_.pid > 0) {
            kept_ = finishVideo(video_).empty();
            return;
        }
        abandonVideo(video_);
    }

    std::string kept() const override
    {
        if (!kept_) {
            return "no film was written";
        }
        return "in " + path_ + ": " + keptFramesClause(video_.framesWritten, first_, last_);
    }

    MemoryNeeds needs() const override { return {FFMPEG_MEMORY, 0}; }

private:
    // Whether ffmpeg can take one more frame and close the film below the largest size the
    // film may have: at the limit it would fail with its own lines, and the film be lost.
    bool fits() const
    {
        if (largest_ == UINT64_MAX) {
            return true;
        }
        struct stat info {};
        if (stat(video_.temporaryPath.c_str(), &info) != 0) {
            return false;
        }
        const auto frames = static_cast<std::uint64_t>(video_.framesWritten) + 1;
        const std::uint64_t need = (HELD_BACK_FRAMES + 1) * FILM_FRAME_BYTES +
                                   frames * INDEX_BYTES_PER_FRAME + CLOSING_BYTES;
        const auto size = static_cast<std::uint64_t>(info.st_size);
        return size <= largest_ && need <= largest_ - size;
    }

    std::string path_;
    int fps_;
    VideoEncoder video_;
    std::uint64_t largest_ = UINT64_MAX;  // the largest size the film may have
    bool atLimit_ = false;                // a frame was refused for the film's size limit
    bool kept_ = false;                   // the film was closed with the frames before
    int first_ = -1;
    int last_ = -1;
};

}  // namespace

std::unique_ptr<FrameOutput> makeFilmOutput(const RecordOptions& options)
{
    // A null result means that no film was asked for.
    if (options.videoFile.empty()) {
        return nullptr;
    }
    return std::make_unique<FilmOutput>(options.videoFile, options.fps);
}
