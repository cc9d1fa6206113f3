// The frames' and keys' syntax: each refusal names the text as its caller does.
#include "app/frame_syntax.h"

#include <gtest/gtest.h>

// The whole error line is compared, so rewording a refusal in either parser means changing its row
// here too.
TEST(FrameSyntax, RefusalsNameTheTextAsTheCallerDoes)
{
    struct Case {
        bool keys;  // parseKeyScript, else parseFrameRange
        // Put before the quoted text exactly as given, so it carries its own separator: "--keys "
        // ends in a space, "keys=" in none.
        const char* named;
        const char* text;
        const char* want;
    } cases[] = {
        {true, "--keys ", "r@x", "--keys 'r@x': the frame is a whole number 0 to 99999"},
        {true, "keys=", "r@x", "keys='r@x': the frame is a whole number 0 to 99999"},
        {true, "keys=", "r@1,r@1",
         "keys='r@1,r@1': two keys on frame 1; a frame takes one command"},
        {false, "--frames ", "9-2", "--frames '9-2': the first frame lies after the last"},
        {false, "frames ", "a-2",
         "frames 'a-2': frames are whole numbers 0 to 99999, as in 0-1200 "
         "or 0-1200:4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh for each row, so a message left by one refusal cannot satisfy the next.
        std::string error;
        std::vector<KeyPress> keys;
        FrameRange range;
        EXPECT_FALSE(c.keys ? parseKeyScript(c.text, keys, error, c.named)
                            : parseFrameRange(c.text, range, error, c.named));
        EXPECT_EQ(error, c.want);
    }
}

TEST(FrameSyntax, KeysComeBackInFrameOrderAndAnswerTheirFrames)
{
    std::string error;
    std::vector<KeyPress> keys;
    // The later frame comes first and the letter's case differs, so the next check covers both
    // sorting and case.
    ASSERT_TRUE(parseKeyScript("r@560,R@540", keys, error, "--keys "));
    EXPECT_EQ(keys, (std::vector<KeyPress>{{540, Command::reverse}, {560, Command::reverse}}));
    EXPECT_EQ(scriptedCommand(keys, 540), Command::reverse);
    // Frame 541 lies between the two presses: a command holds for its own frame only.
    EXPECT_EQ(scriptedCommand(keys, 541), Command::none);
}
