// The recorder's command line.
#include "record/record_options.h"

#include "app/decimal.h"
#include "app/one_line.h"
#include "app/sweep_depth_choice.h"
#include "medium/medium_size.h"
#include "medium/sweep_plan.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Answers false so that a parser can set its message and leave in one statement, return
// fail(error, ...).
bool fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

// Ignores case in the name only: SUFFIX is compared as it stands and so has to be given in lower
// case. With ".mp4", both "film.mp4" and "FILM.MP4" pass.
bool endsWith(const std::string& name, std::string_view SUFFIX)
{
    // A name that is nothing but the suffix is refused too, and a shorter one must not reach the
    // iterator subtraction below, which would start before the name.
    if (name.size() <= SUFFIX.size()) {
        return false;
    }
    return std::equal(SUFFIX.begin(), SUFFIX.end(), name.end() - SUFFIX.size(), [](char a, char b) {
        // The cast is needed because std::tolower is undefined for a negative char, which a byte
        // of a non-ASCII name can be.
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

// The options that name where an output goes, and what their value is called in a refusal.
struct PathOption {
    const char* name;
    // A pointer to member, so that one branch of the parser can store any of these values in the
    // options being filled.
    std::string RecordOptions::*target;
    const char* what;
};
// The parser finds these names by searching the table, so a row here is enough to have an option
// accepted and stored; the checks between options are written out at the end of
// parseRecordCommandLine.
const PathOption PATH_OPTIONS[] = {
    {"--out", &RecordOptions::outDirectory, "folder"},
    {"--video", &RecordOptions::videoFile, "file name"},
    {"--data", &RecordOptions::dataFile, "file name"},
};

}  // namespace

// Cuts the text at its commas and reads each item as a frame or a range. Ranges are kept in the
// order given, neither sorted nor merged, so they may overlap.
bool parseFrameList(const std::string& text, std::vector<FrameRange>& ranges, std::string& error)
{
    // Collected apart and handed over only at the end, so that ranges is unchanged when a later
    // item is refused.
    std::vector<FrameRange> parsed;
    std::string_view rest(text);
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string item(rest.substr(0, comma));
        FrameRange range;
        // The dash alone decides the form: in "0-1200:300,601" the first item goes to
        // parseFrameRange and the second is read as a plain number.
        if (item.find('-') == std::string::npos) {
            if (!parseDecimal(item, RECORD_FRAME_LIMIT, range.first)) {
                return fail(error, "--volume " + quotedOneLine(item) +
                                       ": expected FRAME or FIRST-LAST[:STEP], comma-separated, "
                                       "frames 0 to " +
                                       std::to_string(RECORD_FRAME_LIMIT));
            }
            // A single frame becomes a range that starts and ends on it, so later code has one
            // form to handle.
            range.last = range.first;
        } else if (!parseFrameRange(item, range, error, "--volume ")) {
            return false;
        }
        parsed.push_back(range);
        // Without a comma the item above was the whole rest, so it was the last. Testing here,
        // after the item is read, means that an empty text or a trailing comma still yields an
        // empty item to parse rather than being passed over.
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    ranges = parsed;
    return true;
}

bool keepsWholeLevel(const RecordOptions& options, int frame)
{
    // Overlapping ranges do no harm, since one match is enough; with no --volume the list is empty
    // and the answer is false.
    return std::any_of(options.volumeFrames.begin(), options.volumeFrames.end(),
                       [frame](const FrameRange& range) { return inFrameRange(range, frame); });
}

bool parseProbeCell(const std::string& text, ProbeCell& cell, std::string& error)
{
    const std::string last = std::to_string(MEDIUM_SIZE - 1);
    const std::string_view all(text);
    const std::size_t first = all.find(',');
    // With no comma at all, first + 1 would wrap round to 0, so the missing position is carried
    // over instead; the test of second below then covers both no comma and just one.
    const std::size_t second = first == std::string_view::npos ? first : all.find(',', first + 1);
    if (second == std::string_view::npos || all.find(',', second + 1) != std::string_view::npos) {
        return fail(error, "--probe " + quotedOneLine(text) +
                               ": expected Z,Y,X, the plane, row and column of one cell, as in "
                               "312,312,312");
    }
    // For "312,40,7" the commas are at 3 and 6, so the parts are "312", "40" (2 characters from 4)
    // and "7".
    const std::string_view parts[] = {
        all.substr(0, first), all.substr(first + 1, second - first - 1), all.substr(second + 1)};
    const char* names[] = {"Z", "Y", "X"};
    int indices[3] = {};
    // A parsing limit well above the medium's size, so that an index such as 700 is still read as
    // a number and gets the refusal below that names its value, not the one for text that is no
    // whole number.
    constexpr int ABOVE_ANY_INDEX = 1000000;
    for (int k = 0; k < 3; ++k) {
        if (!parseDecimal(parts[k], ABOVE_ANY_INDEX, indices[k])) {
            return fail(error, "--probe " + quotedOneLine(text) + ": " + names[k] +
                                   " is a whole number 0 to " + last);
        }
        if (indices[k] > MEDIUM_SIZE - 1) {
            return fail(error, "--probe " + quotedOneLine(text) + ": " + names[k] + " = " +
                                   std::to_string(indices[k]) +
                                   " lies outside the medium, whose cells are 0 to " + last);
        }
    }
    // Set only once all three indices have passed, so a refused text leaves cell as it was.
    cell = {indices[0], indices[1], indices[2]};
    return true;
}

// Reads the arguments in one pass, each value checked for its own form as it comes, then checks
// the options against each other, which has to wait for the end because they may come in any
// order. The first failure ends the reading.
ParsedCommandLine parseRecordCommandLine(const std::vector<std::string>& arguments)
{
    using Action = ParsedCommandLine::Action;
    ParsedCommandLine result;
    // Returns a copy of result, whose options may be half filled; they count only when the action
    // is Record.
    auto failed = [&](const std::string& why) {
        result.action = Action::Fail;
        result.error = why + " (see --help)";
        return result;
    };
    bool haveFrames = false;
    bool haveKeys = false;
    bool haveFps = false;
    bool haveVolume = false;
    std::string keyScript;
    std::string volumeList;
    RecordOptions& options = result.options;
    options.arguments = arguments;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes effect where it stands: a fault in an earlier argument is reported first, and
        // whatever follows is not looked at.
        if (argument == "--help" || argument == "-h") {
            result.action = Action::Help;
            return result;
        }
        if (argument == "--version") {
            result.action = Action::Version;
            return result;
        }
        // rfind from position 0 tests the prefix only. A lone "--" is refused like any other stray
        // argument.
        if (argument.rfind("--", 0) != 0 || argument == "--") {
            return failed("unexpected argument " + quotedOneLine(argument));
        }
        // The first '=' splits, so a value may hold others: "--out=a=b" gives "a=b". Without one,
        // substr takes the whole argument as the name.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const PathOption* path = nullptr;
        for (const PathOption& candidate : PATH_OPTIONS) {
            if (name == candidate.name) {
                path = &candidate;
            }
        }
        const bool takesValue = name == "--frames" || name == "--keys" || name == "--fps" ||
                                name == "--volume" || name == "--probe" || path != nullptr;
        if (!takesValue) {
            return failed("unknown option " + quotedOneLine(name));
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // Advances i so that the value is not read again as an option. It is taken whatever it
            // looks like, even when it starts with "--".
            value = arguments[++i];
        } else {
            return failed(name + " needs a value");
        }

        // Whether the option had been given before this time. A repeated value is not parsed, so
        // the refusal is about the repetition and not about the second value's form.
        bool given = false;
        std::string error;
        if (name == "--frames") {
            given = haveFrames;
            haveFrames = true;
            if (!given && !parseFrameRange(value, options.frames, error, "--frames ")) {
                return failed(error);
            }
        } else if (name == "--keys") {
            given = haveKeys;
            haveKeys = true;
            keyScript = value;
            if (!given && !parseKeyScript(value, options.keys, error, "--keys ")) {
                return failed(error);
            }
        } else if (name == "--fps") {
            given = haveFps;
            haveFps = true;
            // The parser's range starts at 0, so a rate of 0 needs its own test.
            if (!given && (!parseDecimal(value, MAX_VIDEO_FPS, options.fps) || options.fps == 0)) {
                return failed("--fps " + quotedOneLine(value) +
                              ": frames per second are a whole number 1 to " +
                              std::to_string(MAX_VIDEO_FPS));
            }
        } else if (name == "--probe") {
            ProbeCell cell;
            if (!parseProbeCell(value, cell, error)) {
                return failed(error);
            }
            // given stays false here, which is what lets --probe be repeated.
            options.probes.push_back(cell);
        } else if (name == "--volume") {
            given = haveVolume;
            haveVolume = true;
            volumeList = value;
            if (!given && !parseFrameList(value, options.volumeFrames, error)) {
                return failed(error);
            }
        } else {
            // path cannot be null here: every other name that takes a value has its branch above.
            std::string& target = options.*(path->target);
            // A stored path serves as its own mark of having been given, which holds because an
            // empty value is refused just below.
            given = !target.empty();
            if (value.empty()) {
                return failed(name + " needs a non-empty " + path->what);
            }
            target = value;
        }
        if (given) {
            return failed(name + " is given twice");
        }
    }

    // Comes before the checks that compare other options with options.frames, which would
    // otherwise run against a range nobody gave.
    if (!haveFrames) {
        return failed("--frames is missing: which frames to write, as in --frames 0-1200:4");
    }
    if (options.outDirectory.empty() && options.videoFile.empty() && options.dataFile.empty()) {
        return failed(
            "nothing to write: give --out FOLDER for PNG frames, --video FILE.mp4, "
            "--data FILE.h5, or several");
    }
    if (!options.videoFile.empty() && !endsWith(options.videoFile, ".mp4")) {
        return failed("--video " + quotedOneLine(options.videoFile) +
                      ": the film is written as MP4; "
                      "name it FILE.mp4");
    }
    // Asks haveFps, since options.fps holds its default when the option is absent and cannot tell.
    if (haveFps && options.videoFile.empty()) {
        return failed("--fps applies to the film only: add --video FILE.mp4");
    }
    if (!options.dataFile.empty() && !endsWith(options.dataFile, ".h5")) {
        return failed("--data " + quotedOneLine(options.dataFile) +
                      ": the data is written as HDF5; name it FILE.h5");
    }
    if (haveVolume && options.dataFile.empty()) {
        return failed("--volume applies to the data file only: add --data FILE.h5");
    }
    if (!options.probes.empty() && options.dataFile.empty()) {
        return failed("--probe applies to the data file only: add --data FILE.h5");
    }
    // A whole level is kept beside its frame's slice and time step, so only at a frame written.
    for (const FrameRange& range : options.volumeFrames) {
        // Goes through each frame of the range, as the two steps may differ: with --frames
        // 0-1200:4, --volume 600 passes and 601 is refused.
        for (int frame = range.first; frame <= range.last; frame += range.step) {
            if (!inFrameRange(options.frames, frame)) {
                return failed("--volume " + quotedOneLine(volumeList) + ": frame " +
                              std::to_string(frame) +
                              " is not written by --frames; a whole level is kept only at a "
                              "frame written");
            }
        }
    }
    // The keys are ordered by frame, so checking the last one covers all. With 1200 as the last
    // frame, r@1199 passes and r@1200 is refused, because recorderCommand answers quit there
    // before it looks at the keys.
    if (!options.keys.empty() && options.keys.back().frame >= options.frames.last) {
        return failed("--keys " + quotedOneLine(keyScript) + ": r@" +
                      std::to_string(options.keys.back().frame) +
                      " is not before the last frame written, " +
                      std::to_string(options.frames.last) + ", so it could change nothing");
    }
    // The only place that sets Record, reached after every check has passed.
    result.action = Action::Record;
    return result;
}

Command recorderCommand(const RecordOptions& options, int frame, bool stop)
{
    // Quit goes before any scripted key, so a key on the frame where the run stops is not pressed.
    if (stop || frame >= options.frames.last) {
        return Command::quit;
    }
    return scriptedCommand(options.keys, frame);
}

std::string recordUsage()
{
    // Only the recorder's name and the two sweep depths come from constants. The other figures,
    // such as the default of 30 frames per second and the indices 0 to 623, are plain text and
    // must be changed by hand along with the code.
    return std::string("Usage: ") + RECORDER_NAME +
           " --frames FIRST-LAST[:STEP] [--keys r@FRAME,...]\n"
           "                          [--out FOLDER] [--video FILE.mp4 [--fps N]]\n"
           "                          [--data FILE.h5 [--volume FRAMES] [--probe Z,Y,X ...]]\n"
           "\n"
           "Runs the wave medium headless, exactly as the interactive program would, from frame 0\n"
           "to the last frame asked for, and writes the chosen frames as pictures, a film or\n"
           "the medium's own values.\n"
           "\n"
           "  --frames FIRST-LAST[:STEP]  write frames FIRST, FIRST+STEP, ... up to LAST,\n"
           "                              all within 0 to 99999\n"
           "  --keys r@FRAME,...          press r during these frames: time reverses from\n"
           "                              frame 529 on, earlier presses change nothing\n"
           "  --out FOLDER                write FOLDER/frame_00000.png ... (created if missing)\n"
           "  --video FILE.mp4            write an H.264 film through ffmpeg (found on PATH)\n"
           "  --fps N                     frames per second of the film (default 30)\n"
           "  --data FILE.h5              write the medium's values at each frame as one HDF5\n"
           "                              time series, and FILE.xdmf beside it for ParaView\n"
           "                              (the folder is created if missing)\n"
           "  --volume FRAMES             keep the whole 624^3 level (0.97 GB) in FILE.h5 too,\n"
           "                              at these written frames: 600, or 0-1200:300,601,\n"
           "                              and FILE.levels.xdmf for ParaView\n"
           "  --probe Z,Y,X               keep the cell level[Z][Y][X] (plane, row, column, each\n"
           "                              0 to 623) at every frame from FIRST to LAST, written\n"
           "                              or not, in FILE.h5's dataset probes; once per cell\n"
           "  --help, --version           print this text or the version and exit\n"
           "\n"
           "Only the frames written are drawn; they are drawn, encoded and written on a thread\n"
           "of their own while the medium goes on, on every hardware thread but that one\n"
           "(OMP_NUM_THREADS sets the count). WAVE_MEDIUM_SWEEP=N, 2 to " +
           std::to_string(MAX_SWEEP_DEPTH) +
           ", advances the\n"
           "medium N time steps per pass (a sweep), 1 in single steps; unset, " +
           std::to_string(VECTOR_KERNEL_SWEEP_DEPTH) +
           " (1 with the\n"
           "portable kernel). A sweep of 4 moves a third of the memory of 4 single steps, and\n"
           "so pays where memory, not compute, bounds the step.\n"
           "WAVE_MEDIUM_KERNEL picks the step's kernel. "
           "Every choice gives the same frames.\n"
           "\n"
           "Files appear only when complete. Ctrl+C stops the run; the frames finished so far are\n"
           "kept, the film and the data file closed with them. A progress line shows on stderr\n"
           "when it is a terminal. Exit status: 0 done, 1 a failure while running, 2 a bad\n"
           "command line or an output that cannot be written, 128+signal when interrupted.\n";
}
