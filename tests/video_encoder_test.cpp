// The film's set-up without ffmpeg running: the search of PATH, ffmpeg's arguments, and the
// temporary file reserved beside the film.
#include "record/video_encoder.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A scratch folder as the working directory, with PATH set for the test and restored after.
class VideoFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch.emplace("encoder", true);
        root = scratch->path();
    }
    void TearDown() override { scratch.reset(); }

    static void makeFile(const fs::path& path, fs::perms perms)
    {
        if (path.has_parent_path()) {
            fs::create_directories(path.parent_path());
        }
        std::ofstream(path) << "#!/bin/sh\n";
        fs::permissions(path, perms);
    }

    const SavedVariable savedPath{"PATH"};
    std::optional<ScratchFolder> scratch;
    fs::path root;
};

// As execvp searches: each folder of PATH in order, an empty entry for the working directory;
// only plain files that may be executed count; a name with a "/" is taken as a path, not
// searched for.
TEST_F(VideoFiles, FindOnPathSearchesAsExecvpDoes)
{
    const auto runs = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_write;
    makeFile("a/tool", readOnly);
    makeFile("b/tool", runs);
    makeFile("c/tool", runs);
    fs::create_directories("a/folder");
    fs::create_directories("b/folder");
    makeFile("here", runs);
    makeFile("b/here", runs);
    makeFile("sub/inside", runs);
    const std::string a = (root / "a").string();
    const std::string b = (root / "b").string();
    const std::string c = (root / "c").string();
    struct Case {
        std::string path;
        std::string name;
        std::string want;
    } cases[] = {
        {a + ":" + b + ":" + c, "tool", b + "/tool"},
        {c + ":" + b, "tool", c + "/tool"},
        {a, "tool", ""},
        {a + ":" + b, "folder", ""},
        {a + ":" + b, "missing", ""},
        {a + "::" + b, "here", "./here"},
        {":" + b, "here", "./here"},
        {b + ":", "here", b + "/here"},
        {a + ":", "here", "./here"},
        {a + ":" + b, "sub/inside", "sub/inside"},
        {a + ":" + b, "./here", "./here"},
        {a + ":" + b, "sub/missing", ""},
        {a + ":" + b, "a/tool", ""},
        {a + ":" + b, (root / "c/tool").string(), (root / "c/tool").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("PATH=" + c.path + ", " + c.name);
        savedPath.set(c.path.c_str());
        EXPECT_EQ(findOnPath(c.name), c.want);
    }
}

// Raw rgb24 frames of the given size and rate on standard input, H.264 in MP4 to the file, whose
// name goes behind "file:" so that a leading "-" or a ":" is not read as an option or protocol.
TEST(VideoEncoderArguments, ForEachSizeRateAndName)
{
    auto expected = [](const std::string& size, const std::string& fps, const std::string& out) {
        return std::vector<std::string>{"ffmpeg", "-hide_banner", "-nostdin",  "-loglevel",
                                        "error",  "-f",           "rawvideo",  "-pixel_format",
                                        "rgb24",  "-video_size",  size,        "-framerate",
                                        fps,      "-i",           "pipe:0",    "-an",
                                        "-c:v",   "libx264",      "-pix_fmt",  "yuv420p",
                                        "-crf",   "18",           "-movflags", "+faststart",
                                        "-f",     "mp4",          "-y",        "file:" + out};
    };
    EXPECT_EQ(videoEncoderArguments(624, 624, 30, "run.mp4"), expected("624x624", "30", "run.mp4"));
    EXPECT_EQ(videoEncoderArguments(624, 624, 1, "-y.mp4"), expected("624x624", "1", "-y.mp4"));
    EXPECT_EQ(videoEncoderArguments(320, 240, 240, "a:b/c d.mp4"),
              expected("320x240", "240", "a:b/c d.mp4"));
}

// A folder is refused; a link reserves its temporary file beside the file it leads to, which
// becomes the final path, and stays a link; a link to a folder is refused with the reason.
TEST_F(VideoFiles, ReserveVideoFileBesideWhereTheFilmLands)
{
    fs::create_directories("films/old");
    fs::create_symlink("films/run.mp4", "link.mp4");
    fs::create_symlink("films/old", "folder.mp4");
    struct Case {
        std::string finalPath;
        std::string error;
        std::string landsIn;
        std::string prefix;
    } cases[] = {
        {"run.mp4", "", "run.mp4", ".run.mp4."},
        {"films/run.mp4", "", "films/run.mp4", "films/.run.mp4."},
        {"link.mp4", "", "films/run.mp4", "films/.run.mp4."},
        {"films/old", "cannot write films/old: it is a folder", "", ""},
        {"folder.mp4", "cannot write folder.mp4: it is a folder", "", ""},
        {"missing/run.mp4", "cannot write missing/run.mp4: No such file or directory", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finalPath);
        VideoEncoder video;
        EXPECT_EQ(reserveVideoFile(c.finalPath, video), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(video.finalPath, c.landsIn);
            EXPECT_EQ(video.temporaryPath.substr(0, c.prefix.size()), c.prefix);
            EXPECT_TRUE(fs::is_regular_file(video.temporaryPath));
            EXPECT_FALSE(fs::exists(c.landsIn)) << "the film appears only when finished";
            fs::remove(video.temporaryPath);
        }
    }
    EXPECT_TRUE(fs::is_symlink("link.mp4"));
}

}  // namespace
