// The recorder's command line: the frames to write, the scripted keys and the outputs.
#pragma once

#include "app/commands.h"
#include "medium/probe_cells.h"

#include <string>
#include <vector>

constexpr const char* RECORDER_NAME = "wave-medium-record";
// The project's version, given by the build (CMakeLists.txt's project()).
constexpr const char* RECORDER_VERSION = WAVE_MEDIUM_VERSION;
constexpr int RECORD_FRAME_LIMIT = 99999;  // the highest frame: five digits in the file names
constexpr int DEFAULT_VIDEO_FPS = 30;
constexpr int MAX_VIDEO_FPS = 240;

// The frames written: first, first + step, ... while not past last. last is the last frame
// actually written, so the run can end there.
struct FrameRange {
    int first = 0;
    int last = 0;
    int step = 1;
    bool operator==(const FrameRange&) const = default;
};

// A command given during a frame, as if its key had been pressed then.
struct KeyPress {
    int frame = 0;
    Command command = Command::none;
    bool operator==(const KeyPress&) const = default;
};

struct RecordOptions {
    FrameRange frames;
    std::vector<KeyPress> keys;  // ordered by frame, at most one per frame, all before frames.last
    std::string outDirectory;    // the PNG sequence goes here; empty for none
    std::string videoFile;       // the H.264 film; empty for none
    int fps = DEFAULT_VIDEO_FPS;
    std::string dataFile;  // the HDF5 time series of the medium's values; empty for none
    // The written frames whose whole level the data file keeps as well; empty for none.
    std::vector<FrameRange> volumeFrames;
    // Cells whose values the data file keeps at every frame from frames.first to frames.last, in
    // the order given; empty for none.
    std::vector<ProbeCell> probes;
    std::vector<std::string> arguments;  // the command line after the program's name
};

struct ParsedCommandLine {
    enum class Action { Record, Help, Version, Fail };
    Action action = Action::Fail;
    RecordOptions options;  // complete and checked when action is Record
    std::string error;      // one line, without the program's name, when action is Fail
};

// Reads the arguments after the program's name. Options take their value as the next argument
// or after '='; each may be given once, but --probe once for each cell. Nothing on disk is looked
// at.
ParsedCommandLine parseRecordCommandLine(const std::vector<std::string>& arguments);

// "A-B" or "A-B:STEP" with 0 <= A <= B <= RECORD_FRAME_LIMIT and STEP >= 1. On failure answers
// false and says why in error, naming the option.
bool parseFrameRange(const std::string& text, FrameRange& range, std::string& error,
                     const std::string& option = "--frames");

// "600" or a list of such frames and ranges as --frames takes them: "0-1200:300,601". On failure
// answers false and says why in error.
bool parseFrameList(const std::string& text, std::vector<FrameRange>& ranges, std::string& error);

// Whether frame is one of range's: first, first + step, ... up to last.
bool inFrameRange(const FrameRange& range, int frame);

// Whether the data file keeps the frame's whole level.
bool keepsWholeLevel(const RecordOptions& options, int frame);

// "Z,Y,X": one probed cell of the medium, each index 0 to MEDIUM_SIZE - 1. On failure answers
// false and says why in error, naming --probe.
bool parseProbeCell(const std::string& text, ProbeCell& cell, std::string& error);

// "r@540,r@560,...": r (or R) at a frame; b is refused, as is a second key on one frame.
// The keys come back ordered by frame.
bool parseKeyScript(const std::string& text, std::vector<KeyPress>& keys, std::string& error);

// The command of the key that keys (ordered by frame, as parseKeyScript gives them) press on
// the frame, or none.
Command scriptedCommand(const std::vector<KeyPress>& keys, int frame);

// The command of a frame of the run: quit on the last frame written or once the run must stop,
// otherwise the scripted key of that frame, or none.
Command recorderCommand(const RecordOptions& options, int frame, bool stop);

// The --help text.
std::string recordUsage();
