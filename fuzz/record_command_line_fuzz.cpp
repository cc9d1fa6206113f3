// Fuzzes the recorder's command line: the input is its arguments, separated by NUL bytes, read
// by the parser the recorder itself calls. A line it accepts must be complete and checked, one
// it refuses must say why in one line.
#include "fuzz/fuzz_support.h"
#include "record/record_options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    if (size == 0) {
        arguments.clear();
    }
    const ParsedCommandLine parsed = parseRecordCommandLine(arguments);
    if (parsed.action == ParsedCommandLine::Action::Fail) {
        require(!parsed.error.empty() && parsed.error.find('\n') == std::string::npos);
        return 0;
    }
    if (parsed.action != ParsedCommandLine::Action::Record) {
        return 0;
    }
    const RecordOptions& options = parsed.options;
    require(0 <= options.frames.first && options.frames.first <= options.frames.last &&
            options.frames.last <= RECORD_FRAME_LIMIT && options.frames.step >= 1);
    require(!options.outDirectory.empty() || !options.videoFile.empty() ||
            !options.dataFile.empty());
    // A whole level is kept only at a frame written, and only with the data file.
    require(options.volumeFrames.empty() || !options.dataFile.empty());
    for (const FrameRange& range : options.volumeFrames) {
        for (int frame = range.first; frame <= range.last; frame += range.step) {
            require(inFrameRange(options.frames, frame));
        }
    }
    require(1 <= options.fps && options.fps <= MAX_VIDEO_FPS);
    for (std::size_t i = 0; i < options.keys.size(); ++i) {
        require(options.keys[i].frame < options.frames.last);
        require(i == 0 || options.keys[i - 1].frame < options.keys[i].frame);
    }
    // Each frame's command is a scripted key or quit on the last frame written.
    for (int frame : {0, options.frames.first, options.frames.last}) {
        require(recorderCommand(options, frame, false) != Command::save);
    }
    require(recorderCommand(options, options.frames.last, false) == Command::quit);
    return 0;
}
