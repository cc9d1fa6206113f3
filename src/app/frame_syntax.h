// The syntax that scripts a run, shared by the recorder's command line and the Python module's
// arguments: the frames to write ("0-1200:4") and the keys pressed during frames ("r@540").
#pragma once

#include "app/run_state.h"

#include <string>
#include <string_view>
#include <vector>

// The highest frame a script names: five digits in the recorder's file names.
constexpr int RECORD_FRAME_LIMIT = 99999;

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

// "A-B" or "A-B:STEP" with 0 <= A <= B <= RECORD_FRAME_LIMIT and STEP >= 1. On failure answers
// false and says why in error, which names the text as named does ("--frames '0-x': ...").
bool parseFrameRange(const std::string& text, FrameRange& range, std::string& error,
                     std::string_view named);

// Whether frame is one of range's: first, first + step, ... up to last.
bool inFrameRange(const FrameRange& range, int frame);

// "r@540,r@560,...": r (or R) at a frame; b is refused, as is a second key on one frame.
// The keys come back ordered by frame. On failure error names the text as named does
// ("--keys 'r@x': ...").
bool parseKeyScript(const std::string& text, std::vector<KeyPress>& keys, std::string& error,
                    std::string_view named);

// The command of the key that keys (ordered by frame, as parseKeyScript gives them) press on
// the frame, or none.
Command scriptedCommand(const std::vector<KeyPress>& keys, int frame);
