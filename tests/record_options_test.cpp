// The recorder's command line against tables of good and bad inputs, and the command it gives
// each frame of a run.
#include "record/record_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;
using Action = ParsedCommandLine::Action;

// Labels a table row in a failure message. The brackets keep empty arguments and stray blanks
// visible: "--keys" followed by an empty value reads "[--keys] [] ".
std::string joined(const Arguments& arguments)
{
    std::string text;
    for (const std::string& argument : arguments) {
        text += "[" + argument + "] ";
    }
    return text;
}

// Each row pairs a command line with the options it must yield, and every option is compared, so a
// row also shows that the options it does not mention keep their defaults.
TEST(RecordOptions, GoodCommandLines)
{
    struct Case {
        Arguments arguments;
        // First, last and step after parsing, with the last frame rounded down to one the step
        // reaches: 0-10:4 gives 0 + 2 * 4 = 8, and 5-9:100 leaves frame 5 alone. Without a step it
        // is 1.
        FrameRange frames;
        // Sorted by frame, whatever the order typed: r@560,r@540,R@529 comes back as 529, 540,
        // 560. The case of the key letter makes no difference.
        std::vector<KeyPress> keys;
        std::string out;
        std::string video;
        // 30 in the rows without --fps. The rows with 1 and 240 are the two ends of the range; 0
        // and 241 are refused in the table of bad inputs.
        int fps;
        // This member and the two after it have defaults, so a row without a data file can end at
        // fps.
        std::string data = "";
        // One range per comma-separated item, in the order typed and not sorted. A single frame
        // becomes a range of its own: 600 gives {600, 600, 1}.
        std::vector<FrameRange> volumes = {};
        // The three numbers stay in the order typed, Z, Y, X. Unlike the other options, --probe
        // may be repeated, and each use adds one cell.
        std::vector<ProbeCell> probes = {};
    } cases[] = {
        {{"--frames", "0-1200:4", "--video", "run.mp4"}, {0, 1200, 4}, {}, "", "run.mp4", 30},
        {{"--frames=10-20", "--out=d"}, {10, 20, 1}, {}, "d", "", 30},
        // The last frame is the last one the step reaches.
        {{"--frames", "0-10:4", "--out", "d"}, {0, 8, 4}, {}, "d", "", 30},
        {{"--frames", "7-7", "--out", "d"}, {7, 7, 1}, {}, "d", "", 30},
        {{"--frames", "5-9:100", "--out", "d"}, {5, 5, 100}, {}, "d", "", 30},
        {{"--frames", "00-010", "--out", "d"}, {0, 10, 1}, {}, "d", "", 30},
        {{"--frames", "0-99999", "--out", "d"}, {0, 99999, 1}, {}, "d", "", 30},
        {{"--out", "d", "--frames", "0-600", "--keys", "r@560,r@540,R@529"},
         {0, 600, 1},
         {{529, Command::reverse}, {540, Command::reverse}, {560, Command::reverse}},
         "d",
         "",
         30},
        {{"--frames", "0-6", "--keys=r@0,r@5", "--out", "d"},
         {0, 6, 1},
         {{0, Command::reverse}, {5, Command::reverse}},
         "d",
         "",
         30},
        {{"--frames", "0-10", "--video", "A.MP4", "--fps", "240", "--out", "d"},
         {0, 10, 1},
         {},
         "d",
         "A.MP4",
         240},
        {{"--frames", "0-10", "--video", "--odd.mp4", "--fps=1"},
         {0, 10, 1},
         {},
         "",
         "--odd.mp4",
         1},
        {{"--frames", "0-1200:4", "--data", "run.h5", "--volume", "600,0-1200:300"},
         {0, 1200, 4},
         {},
         "",
         "",
         30,
         "run.h5",
         {{600, 600, 1}, {0, 1200, 300}}},
        // A range of whole levels ends on its last frame, as --frames does.
        {{"--frames", "0-10", "--data=A.H5", "--out", "d", "--volume=2-9:2"},
         {0, 10, 1},
         {},
         "d",
         "",
         30,
         "A.H5",
         {{2, 8, 2}}},
        // Probes in the order given, a cell twice, the medium's corners.
        {{"--frames", "5-10:5", "--probe", "312,312,312", "--data", "r.h5", "--probe=0,623,7",
          "--probe", "623,0,0", "--probe", "312,312,312", "--probe", "000,1,2"},
         {5, 10, 5},
         {},
         "",
         "",
         30,
         "r.h5",
         {},
         {{312, 312, 312}, {0, 623, 7}, {623, 0, 0}, {312, 312, 312}, {0, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ParsedCommandLine parsed = parseRecordCommandLine(c.arguments);
        // Stops at the first row that is refused, since comparing its options would only add
        // noise. The parser's message tells why.
        ASSERT_EQ(parsed.action, Action::Record) << parsed.error;
        EXPECT_EQ(parsed.options.frames, c.frames);
        EXPECT_EQ(parsed.options.keys, c.keys);
        // An empty string means that the option was not given. At least one of the folder, the
        // film and the data file must be named, or the parser answers "nothing to write".
        EXPECT_EQ(parsed.options.outDirectory, c.out);
        EXPECT_EQ(parsed.options.videoFile, c.video);
        EXPECT_EQ(parsed.options.fps, c.fps);
        EXPECT_EQ(parsed.options.dataFile, c.data);
        EXPECT_EQ(parsed.options.volumeFrames, c.volumes);
        EXPECT_EQ(parsed.options.probes, c.probes);
        // The command line is kept word for word, while the fields above hold parsed values:
        // "00-010" stays as typed here although frames holds 0 and 10.
        EXPECT_EQ(parsed.options.arguments, c.arguments);
    }
}

// Each row breaks one rule and names a part of the message it must cause. Together the rows fix
// the rules: numbers are plain digits without sign or blank, options other than --probe come once,
// and --fps, --volume and --probe need the output they apply to.
TEST(RecordOptions, BadCommandLines)
{
    const Arguments out = {"--out", "d"};
    struct Case {
        // The limits depend on the frames really written. With 0-10:4 the last one is 8, so a key
        // on 9 is too late. With 0-1200:4 the volume range 0-1200:6 passes on frame 0 and is
        // refused on 6, which is no multiple of 4.
        Arguments arguments;
        // Looked for anywhere in the message, so a row can quote just the words that tell its
        // refusal from others. Rewording a message in the parser means changing the rows that
        // quote it.
        const char* says;
    } cases[] = {
        {{}, "--frames is missing"},
        {{"--out", "d"}, "--frames is missing"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0-10"}, "nothing to write"},
        {{"--frames", "12", "--out", "d"}, "expected FIRST-LAST"},
        {{"--frames", "-5", "--out", "d"}, "whole numbers 0 to 99999"},
        {{"--frames", "5-", "--out", "d"}, "whole numbers"},
        {{"--frames", "+1-5", "--out", "d"}, "whole numbers"},
        {{"--frames", "1--5", "--out", "d"}, "whole numbers"},
        {{"--frames", " 0-5", "--out", "d"}, "whole numbers"},
        {{"--frames", "0-5 ", "--out", "d"}, "whole numbers"},
        {{"--frames", "a-5", "--out", "d"}, "whole numbers"},
        {{"--frames", "0-100000", "--out", "d"}, "whole numbers"},
        {{"--frames", "0-99999999999999999999", "--out", "d"}, "whole numbers"},
        {{"--frames", "10-5", "--out", "d"}, "the first frame lies after the last"},
        {{"--frames", "0-10:0", "--out", "d"}, "the step is a whole number 1 to"},
        {{"--frames", "0-10:", "--out", "d"}, "the step"},
        {{"--frames", "0-10:2:2", "--out", "d"}, "the step"},
        {{"--frames", "0-10:-2", "--out", "d"}, "the step"},
        {{"--frames", "0-10", "--frames", "0-20", "--out", "d"}, "--frames is given twice"},
        {{"--frames", "0-10", "--out", "d", "--keys", "b@3"}, "b saves a capture"},
        {{"--frames", "0-10", "--out", "d", "--keys", "x@3"}, "unknown key 'x'"},
        {{"--frames", "0-10", "--out", "d", "--keys", "escape@3"}, "unknown key 'escape'"},
        {{"--frames", "0-10", "--out", "d", "--keys", "@3"}, "unknown key ''"},
        {{"--frames", "0-10", "--out", "d", "--keys", "r3"}, "expected KEY@FRAME"},
        {{"--frames", "0-10", "--out", "d", "--keys", ""}, "expected KEY@FRAME"},
        {{"--frames", "0-10", "--out", "d", "--keys", "r@3,"}, "expected KEY@FRAME"},
        {{"--frames", "0-10", "--out", "d", "--keys", ",r@3"}, "expected KEY@FRAME"},
        {{"--frames", "0-10", "--out", "d", "--keys", "r@"}, "the frame is a whole number"},
        {{"--frames", "0-10", "--out", "d", "--keys", "r@-1"}, "the frame is a whole number"},
        {{"--frames", "0-10", "--out", "d", "--keys", "r@ 3"}, "the frame is a whole number"},
        {{"--frames", "0-10", "--out", "d", "--keys", "r@3,R@3"}, "two keys on frame 3"},
        {{"--frames", "0-10", "--out", "d", "--keys", "r@10"}, "not before the last frame"},
        {{"--frames", "0-10:4", "--out", "d", "--keys", "r@9"}, "not before the last frame"},
        {{"--frames", "0-10", "--out", "d", "--keys", "r@1", "--keys", "r@2"}, "given twice"},
        {{"--frames", "0-10", "--out", "d", "--out", "e"}, "--out is given twice"},
        {{"--frames", "0-10", "--out="}, "--out needs a non-empty folder"},
        {{"--frames", "0-10", "--video", ""}, "--video needs a non-empty file name"},
        {{"--frames", "0-10", "--video", "film.avi"}, "name it FILE.mp4"},
        {{"--frames", "0-10", "--video", ".mp4"}, "name it FILE.mp4"},
        {{"--frames", "0-10", "--video", "a.mp4", "--video", "b.mp4"}, "--video is given twice"},
        {{"--frames", "0-10", "--video", "a.mp4", "--fps", "0"}, "--fps '0'"},
        {{"--frames", "0-10", "--video", "a.mp4", "--fps", "241"}, "--fps '241'"},
        {{"--frames", "0-10", "--video", "a.mp4", "--fps", "29.97"}, "--fps '29.97'"},
        {{"--frames", "0-10", "--out", "d", "--fps", "25"}, "--fps applies to the film only"},
        {{"--frames", "0-10", "--data", "run.hdf"}, "the data is written as HDF5; name it FILE.h5"},
        {{"--frames", "0-10", "--data", ".h5"}, "name it FILE.h5"},
        {{"--frames", "0-10", "--data", ""}, "--data needs a non-empty file name"},
        {{"--frames", "0-10", "--data", "a.h5", "--data", "b.h5"}, "--data is given twice"},
        {{"--frames", "0-10", "--out", "d", "--volume", "5"},
         "--volume applies to the data file only: add --data FILE.h5"},
        {{"--frames", "0-10:2", "--data", "r.h5", "--volume", "5"},
         "--volume '5': frame 5 is not written by --frames"},
        {{"--frames", "0-1200:4", "--data", "r.h5", "--volume", "600,0-1200:6"},
         "--volume '600,0-1200:6': frame 6 is not written by --frames"},
        {{"--frames", "0-10", "--data", "r.h5", "--volume", "11"}, "frame 11 is not written"},
        {{"--frames", "0-10", "--data", "r.h5", "--volume", "x"}, "--volume 'x': expected FRAME"},
        {{"--frames", "0-10", "--data", "r.h5", "--volume", "1,"}, "--volume '': expected FRAME"},
        {{"--frames", "0-10", "--data", "r.h5", "--volume", "3-1"},
         "--volume '3-1': the first frame lies after the last"},
        {{"--frames", "0-10", "--data", "r.h5", "--volume", "1", "--volume", "2"},
         "--volume is given twice"},
        {{"--frames", "0-10", "--out", "d", "--probe", "1,2,3"},
         "--probe applies to the data file only: add --data FILE.h5"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe", "624,0,0"},
         "--probe '624,0,0': Z = 624 lies outside the medium, whose cells are 0 to 623"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe", "0,624,0"}, "Y = 624 lies outside"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe", "0,0,9999"}, "X = 9999 lies outside"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe", "0,0,99999999999"},
         "--probe '0,0,99999999999': X is a whole number 0 to 623"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe", "0,-1,0"}, "Y is a whole number"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe", "1, 2,3"}, "Y is a whole number"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe", ",1,2"}, "Z is a whole number"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe", "1,2,"}, "X is a whole number"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe", "1,2"}, "--probe '1,2': expected Z,Y,X"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe", "1,2,3,4"}, "expected Z,Y,X"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe", ""}, "expected Z,Y,X"},
        {{"--frames", "0-10", "--data", "r.h5", "--probe"}, "--probe needs a value"},
        {{"--frames", "0-10", "--out", "d", "--bogus"}, "unknown option '--bogus'"},
        {{"--frames", "0-10", "--out", "d", "--frames-x=1"}, "unknown option '--frames-x'"},
        {{"--frames", "0-10", "--out", "d", "extra"}, "unexpected argument 'extra'"},
        {{"--frames", "0-10", "--out", "d", "-o"}, "unexpected argument '-o'"},
        {{"--frames", "0-10", "--out", "d", "--"}, "unexpected argument '--'"},
        // Control characters in what the refusal quotes are written out: it stays one line.
        {{"--frames", "0-10", "--out", "d", "-\n-x"}, "unexpected argument '-\\n-x'"},
        {{"--frames", "1\n-5", "--out", "d"}, "--frames '1\\n-5'"},
        {{"--frames", "0-10", "--out", "d", "--a\tb\x01\x7f"},
         "unknown option '--a\\tb\\x01\\x7f'"},
        // Found by the fuzz target: a newline in the first argument, bytes 0xff in the second.
        {{"-\n-frames=100-200:10",
          "--\xff\xff\xff\xff\xff\xff\xff\x01"
          "50,R@--ves",
          "60"},
         "'-\\n-frames=100-200:10'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        const ParsedCommandLine parsed = parseRecordCommandLine(c.arguments);
        EXPECT_EQ(parsed.action, Action::Fail);
        EXPECT_NE(parsed.error.find(c.says), std::string::npos) << parsed.error;
        // Holds for every row, including those whose arguments contain a real newline, because the
        // message shows it as a backslash and an n.
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

// Arguments are read from left to right, and the first help, version or error decides. The checks
// for missing options come later, so --help alone is enough although --frames is required.
TEST(RecordOptions, HelpAndVersionComeFirst)
{
    struct Case {
        Arguments arguments;
        Action action;
    } cases[] = {
        {{"--help"}, Action::Help},
        {{"-h"}, Action::Help},
        {{"--frames", "0-10", "--help"}, Action::Help},
        {{"--version"}, Action::Version},
        // An error met before them still counts: arguments are read in order.
        {{"--bogus", "--help"}, Action::Fail},
        // A value is a value, even one that looks like an option.
        {{"--out", "--help"}, Action::Fail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        // Only the action is compared. In the last row --out takes --help as its folder name, so
        // no help is asked for and the line fails without --frames.
        EXPECT_EQ(parseRecordCommandLine(c.arguments).action, c.action);
    }
    EXPECT_NE(recordUsage().find("--frames FIRST-LAST[:STEP]"), std::string::npos);
}

// (frame, stop) -> the command given during that frame.
TEST(RecorderCommand, KeysThenTheEnd)
{
    // Filled in by hand, without the parser, so the values must already obey its rules: keys
    // sorted by frame, and a last frame that the step reaches, 520 + 10 * 8 = 600.
    RecordOptions options;
    options.frames = {520, 600, 8};
    // Keys count on frames that are not written, too. Frame 2 lies before the first recorded one,
    // and 540 and 541 fall between the steps 536 and 544. Two neighbouring frames show that each
    // key is given on its own frame only.
    options.keys = {{2, Command::reverse}, {540, Command::reverse}, {541, Command::reverse}};
    struct Case {
        int frame;
        // A stop wins over everything else: frame 540 has a key, yet the command is quit, and
        // frame 0 quits at once.
        bool stop;
        Command want;
    } cases[] = {
        {0, false, Command::none},   {1, false, Command::none},      {2, false, Command::reverse},
        {3, false, Command::none},   {540, false, Command::reverse}, {541, false, Command::reverse},
        {542, false, Command::none}, {599, false, Command::none},    {600, false, Command::quit},
        {0, true, Command::quit},    {540, true, Command::quit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << (c.stop ? " stopping" : ""));
        // Without a stop, quit comes on the last frame, 600, and not on 599. That is why the
        // parser refuses a key on the last frame: quit takes its place there.
        EXPECT_EQ(recorderCommand(options, c.frame, c.stop), c.want);
    }
}

}  // namespace
