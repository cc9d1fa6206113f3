// The frames and keys that script a run.
#include "app/frame_syntax.h"

#include "app/decimal.h"
#include "app/one_line.h"

#include <algorithm>

namespace {

// Stores the reason and yields false, so a parser can refuse in a single return statement.
bool fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

}  // namespace

// Parses into a local FrameRange and assigns range only after every check has passed, so a refused
// text leaves the caller's range as it was.
bool parseFrameRange(const std::string& text, FrameRange& range, std::string& error,
                     std::string_view named)
{
    const std::string limit = std::to_string(RECORD_FRAME_LIMIT);
    const std::string_view all(text);
    const std::size_t dash = all.find('-');
    if (dash == std::string_view::npos) {
        return fail(error, std::string(named) + quotedOneLine(text) +
                               ": expected FIRST-LAST or FIRST-LAST:STEP");
    }
    // Searched from the dash onward: a colon before the dash stays in the text of the first frame
    // instead of starting a step.
    const std::size_t colon = all.find(':', dash);
    const std::string_view first = all.substr(0, dash);
    const std::string_view last = all.substr(
        dash + 1, colon == std::string_view::npos ? std::string_view::npos : colon - dash - 1);
    FrameRange parsed;
    if (!parseDecimal(first, RECORD_FRAME_LIMIT, parsed.first) ||
        !parseDecimal(last, RECORD_FRAME_LIMIT, parsed.last)) {
        return fail(error, std::string(named) + quotedOneLine(text) +
                               ": frames are whole numbers 0 to " + limit +
                               ", as in 0-1200 or 0-1200:4");
    }
    // Without a colon the step keeps its default of 1. Zero has to be refused here because the
    // step is the divisor in the trimming below and in inFrameRange.
    if (colon != std::string_view::npos &&
        (!parseDecimal(all.substr(colon + 1), RECORD_FRAME_LIMIT, parsed.step) ||
         parsed.step == 0)) {
        return fail(error, std::string(named) + quotedOneLine(text) +
                               ": the step is a whole number 1 to " + limit);
    }
    if (parsed.first > parsed.last) {
        return fail(error, std::string(named) + quotedOneLine(text) +
                               ": the first frame lies after the last");
    }
    // Pulls last back to a frame that the steps really reach: 0-10:4 has remainder 2, so last
    // becomes 8 and the frames are 0, 4 and 8. The order check above keeps the difference from
    // going negative.
    parsed.last -= (parsed.last - parsed.first) % parsed.step;
    range = parsed;
    return true;
}

bool inFrameRange(const FrameRange& range, int frame)
{
    // The lower bound is needed besides the remainder: with first 4 and step 4, frame 0 gives -4 %
    // 4 == 0 and would otherwise count.
    return frame >= range.first && frame <= range.last && (frame - range.first) % range.step == 0;
}

bool parseKeyScript(const std::string& text, std::vector<KeyPress>& keys, std::string& error,
                    std::string_view named)
{
    std::vector<KeyPress> parsed;
    std::string_view rest(text);
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const std::size_t at = item.find('@');
        // An empty text, a doubled comma and a trailing comma as in "r@5," all produce an empty
        // item and are refused here.
        if (item.empty() || at == std::string_view::npos) {
            return fail(error, std::string(named) + quotedOneLine(text) +
                                   ": expected KEY@FRAME, comma-separated, "
                                   "as in r@540,r@560");
        }
        const std::string_view key = item.substr(0, at);
        KeyPress press;
        if (!parseDecimal(item.substr(at + 1), RECORD_FRAME_LIMIT, press.frame)) {
            return fail(error, std::string(named) + quotedOneLine(item) +
                                   ": the frame is a whole number 0 to " +
                                   std::to_string(RECORD_FRAME_LIMIT));
        }
        if (key == "r" || key == "R") {
            press.command = Command::reverse;
        } else if (key == "b" || key == "B") {
            return fail(error, std::string(named) + quotedOneLine(item) +
                                   ": b saves a capture in the interactive program; here every "
                                   "frame of --frames is saved");
        } else {
            return fail(error, std::string(named) + quotedOneLine(item) + ": unknown key " +
                                   quotedOneLine(key) + " (r reverses time)");
        }
        // Compares with every earlier key, since parsed is still in the order typed. Frames are
        // therefore unique, and the sort below has no ties to settle.
        for (const KeyPress& earlier : parsed) {
            if (earlier.frame == press.frame) {
                return fail(error, std::string(named) + quotedOneLine(text) +
                                       ": two keys on frame " + std::to_string(press.frame) +
                                       "; a frame takes one command");
            }
        }
        parsed.push_back(press);
        // Must leave before the prefix is removed: npos + 1 wraps to 0, so nothing would be cut
        // and the same item would come round again.
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    // scriptedCommand's binary search relies on this order.
    std::sort(parsed.begin(), parsed.end(),
              [](const KeyPress& a, const KeyPress& b) { return a.frame < b.frame; });
    keys = parsed;
    return true;
}

Command scriptedCommand(const std::vector<KeyPress>& keys, int frame)
{
    // Finds the first key at or after frame, hence the equality test below: with keys on 540 and
    // 560, frame 550 lands on 560 and yields none.
    const auto key =
        std::lower_bound(keys.begin(), keys.end(), frame,
                         [](const KeyPress& press, int wanted) { return press.frame < wanted; });
    return key != keys.end() && key->frame == frame ? key->command : Command::none;
}
