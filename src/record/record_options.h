// The recorder's command line: the frames to write, the scripted keys and the outputs.
#pragma once

#include "app/frame_syntax.h"
#include "app/run_state.h"
#include "medium/probe_cells.h"

#include <string>
#include <vector>

constexpr const char* RECORDER_NAME = "wave-medium-record";
// The project's version, given by the build (CMakeLists.txt's project()).
constexpr const char* RECORDER_VERSION = WAVE_MEDIUM_VERSION;
constexpr int DEFAULT_VIDEO_FPS = 30;
constexpr int MAX_VIDEO_FPS = 240;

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

// "600" or a list of such frames and ranges as --frames takes them: "0-1200:300,601". On failure
// answers false and says why in error.
bool parseFrameList(const std::string& text, std::vector<FrameRange>& ranges, std::string& error);

// Whether the data file keeps the frame's whole level.
bool keepsWholeLevel(const RecordOptions& options, int frame);

// "Z,Y,X": one probed cell of the medium, each index 0 to MEDIUM_SIZE - 1. On failure answers
// false and says why in error, naming --probe.
bool parseProbeCell(const std::string& text, ProbeCell& cell, std::string& error);

// The command of a frame of the run: quit on the last frame written or once the run must stop,
// otherwise the scripted key of that frame, or none.
Command recorderCommand(const RecordOptions& options, int frame, bool stop);

// The --help text.
std::string recordUsage();
