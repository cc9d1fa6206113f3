// The output files' primitives: where a write lands when its name is a symbolic link (the end
// of the chain, read link by link from each link's own folder, and the chains that cannot take
// a file), the hidden temporary file beside and its mode, the commit and its clean-up, writing
// through partial writes and interruptions, and the folder that takes new files.
#include "system/output_files.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Links : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch.emplace("links", true);
        root = scratch->path();
        fs::create_directories("shots/old");
        fs::create_directories("links");
        std::FILE* plain = std::fopen("shots/kept.bmp", "w");
        ASSERT_NE(plain, nullptr);
        std::fclose(plain);
    }
    void TearDown() override { scratch.reset(); }

    std::optional<ScratchFolder> scratch;
    fs::path root;
};

TEST_F(Links, ChainsEndWhereTheFileIs)
{
    const std::string absolute = (root / "shots" / "new.bmp").string();
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, target
        std::string path;
        std::string want;
    } cases[] = {
        {"a new plain name", {}, "capture.bmp", "capture.bmp"},
        {"an existing plain file", {}, "shots/kept.bmp", "shots/kept.bmp"},
        {"a new name in a missing folder", {}, "missing/capture.bmp", "missing/capture.bmp"},
        {"a link to a file", {{"capture.bmp", "shots/kept.bmp"}}, "capture.bmp", "shots/kept.bmp"},
        {"a dangling link: its target is made",
         {{"capture.bmp", "shots/new.bmp"}},
         "capture.bmp",
         "shots/new.bmp"},
        {"an absolute target", {{"capture.bmp", absolute}}, "capture.bmp", absolute},
        {"relative targets read from each link's folder",
         {{"capture.bmp", "links/first"},
          {"links/first", "../shots/old/second"},
          {"shots/old/second", "../new.bmp"}},
         "capture.bmp",
         "links/../shots/old/../new.bmp"},
        {"a link inside a folder",
         {{"links/capture.bmp", "../shots/kept.bmp"}},
         "links/capture.bmp",
         "links/../shots/kept.bmp"},
        {"a link into a missing folder",
         {{"capture.bmp", "nowhere/capture.bmp"}},
         "capture.bmp",
         "nowhere/capture.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [link, target] : c.links) {
            ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << std::strerror(errno);
        }
        std::string resolved = "unchanged";
        EXPECT_EQ(resolveLinks(c.path, resolved), "");
        EXPECT_EQ(resolved, c.want);
        for (const auto& [link, target] : c.links) {
            fs::remove(link);
        }
    }
}

TEST_F(Links, ChainsThatCannotTakeAFile)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;
        std::string mentions;
    } cases[] = {
        {"a link to a folder", {{"capture.bmp", "shots"}}, "it links to a folder (shots)"},
        {"a link through links to a folder",
         {{"capture.bmp", "links/first"}, {"links/first", "../shots/old"}},
         "it links to a folder (links/../shots/old)"},
        {"a dangling link that names a folder",
         {{"capture.bmp", "shots/new/"}},
         "it links to a folder (shots/new/)"},
        {"a link to itself", {{"capture.bmp", "capture.bmp"}}, std::strerror(ELOOP)},
        {"two links in a loop",
         {{"capture.bmp", "links/a"}, {"links/a", "../capture.bmp"}},
         std::strerror(ELOOP)},
        {"a link to a device",
         {{"capture.bmp", "/dev/null"}},
         "it links to something other than a plain file (/dev/null)"},
        {"a link below a plain file",
         {{"capture.bmp", "shots/kept.bmp/inside"}},
         std::strerror(ENOTDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [link, target] : c.links) {
            ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << std::strerror(errno);
        }
        std::string resolved = "unchanged";
        EXPECT_EQ(resolveLinks("capture.bmp", resolved), c.mentions);
        EXPECT_EQ(resolved, "unchanged");
        for (const auto& [link, target] : c.links) {
            fs::remove(link);
        }
    }
    std::string resolved;
    EXPECT_EQ(resolveLinks("shots", resolved), "it is a folder (shots)");
}

// Forty links in a row are followed, as the kernel does; one more is a loop.
TEST_F(Links, FortyLinksAndNoMore)
{
    for (int i = 0; i < 41; ++i) {
        const std::string link = "links/" + std::to_string(i);
        const std::string target = i == 40 ? "../shots/kept.bmp" : std::to_string(i + 1);
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    }
    std::string resolved;
    EXPECT_EQ(resolveLinks("links/1", resolved), "");
    EXPECT_EQ(resolved, "links/../shots/kept.bmp");
    EXPECT_EQ(resolveLinks("links/0", resolved), std::strerror(ELOOP));
}

// The same scratch folder, for the primitives besides the links.
class Scratch : public Links {};

// The temporary file lies in the final file's folder under "." + its name + six characters,
// is empty and closed on exec, and has the mode a plain create gives under each umask.
TEST_F(Scratch, TemporaryFileIsHiddenBesideWithThePlainMode)
{
    struct Case {
        const char* finalPath;
        const char* folder;
        const char* prefix;
        mode_t mask;
    } cases[] = {
        {"shots/capture.bmp", "shots/", ".capture.bmp.", 022},
        {"film.mp4", "", ".film.mp4.", 077},
        {"shots/old/frame_000001.png", "shots/old/", ".frame_000001.png.", 002},
        {"shots/kept.bmp", "shots/", ".kept.bmp.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finalPath);
        const mode_t saved = umask(c.mask);
        std::string temporary;
        const int fd = createTemporaryBeside(c.finalPath, temporary);
        umask(saved);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::string name = temporary.substr(std::strlen(c.folder));
        EXPECT_EQ(temporary.substr(0, std::strlen(c.folder)), c.folder);
        EXPECT_EQ(name.substr(0, std::strlen(c.prefix)), c.prefix);
        EXPECT_EQ(name.size(), std::strlen(c.prefix) + 6);
        struct stat info {};
        ASSERT_EQ(fstat(fd, &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~c.mask);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        close(fd);
        EXPECT_EQ(unlink(temporary.c_str()), 0);
    }
}

// A commit renames the temporary file over the final one; one that fails removes it and
// answers the reason.
TEST_F(Scratch, CommitReplacesTheFileOrRemovesTheTemporary)
{
    auto temporaryWith = [](const std::string& finalPath, const std::string& text) {
        std::string temporary;
        const int fd = createTemporaryBeside(finalPath, temporary);
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(writeAll(fd, text.data(), text.size()));
        close(fd);
        return temporary;
    };
    const std::string done = temporaryWith("shots/kept.bmp", "new");
    EXPECT_EQ(commitTemporary(done, "shots/kept.bmp"), 0);
    EXPECT_FALSE(fs::exists(done));
    EXPECT_EQ(fs::file_size("shots/kept.bmp"), 3u);

    // A folder that holds a file cannot be renamed over.
    std::FILE* inside = std::fopen("shots/old/inside", "w");
    ASSERT_NE(inside, nullptr);
    std::fclose(inside);
    const std::string refused = temporaryWith("shots/old", "lost");
    const int error = commitTemporary(refused, "shots/old");
    EXPECT_NE(error, 0);
    EXPECT_FALSE(fs::exists(refused)) << "the temporary file is removed";
    EXPECT_TRUE(fs::is_directory("shots/old"));
    EXPECT_EQ(commitTemporary("shots/.missing.XXXXXX", "shots/kept.bmp"), ENOENT);
    EXPECT_EQ(fs::file_size("shots/kept.bmp"), 3u);
}

void ignoreSignal(int) {}

// Through a pipe far smaller than what is written, while the reader drains it slowly and a
// signal without SA_RESTART interrupts the blocked writer again and again: each write returns
// part of the bytes or fails with EINTR, and every byte arrives once, in order.
TEST(WriteAll, ThroughAPipeWithPartialWritesAndInterruptions)
{
    struct sigaction interrupt {};
    interrupt.sa_handler = ignoreSignal;
    sigemptyset(&interrupt.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &saved), 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    std::vector<unsigned char> sent(1 << 20);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<unsigned char>(i * 7 + i / 251);
    }
    std::atomic<bool> finished{false};
    bool written = false;
    std::thread writer([&] {
        written = writeAll(ends[1], sent.data(), sent.size());
        finished = true;
        close(ends[1]);
    });
    std::vector<unsigned char> received;
    unsigned char chunk[1000];
    for (int reads = 0;; ++reads) {
        if (!finished) {
            pthread_kill(writer.native_handle(), SIGUSR1);
        }
        const ssize_t n = read(ends[0], chunk, reads % 2 == 0 ? 100 : sizeof chunk);
        if (n == 0) {
            break;
        }
        ASSERT_GT(n, 0) << std::strerror(errno);
        received.insert(received.end(), chunk, chunk + n);
    }
    writer.join();
    close(ends[0]);
    sigaction(SIGUSR1, &saved, nullptr);
    EXPECT_TRUE(written);
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

// A pipe whose reader has gone: the write fails with EPIPE (SIGPIPE ignored, as a program that
// writes to ffmpeg must).
TEST(WriteAll, FailsWithTheWritesError)
{
    const auto savedPipe = std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const char bytes[] = "frame";
    errno = 0;
    EXPECT_FALSE(writeAll(ends[1], bytes, sizeof bytes));
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    std::signal(SIGPIPE, savedPipe);
}

// A missing folder is made (one level) and said to be made; an existing one is used as it is;
// a file, a folder under a missing parent and a folder that takes no files are refused with
// the reason. /proc takes no new files, even for the superuser.
TEST_F(Scratch, PrepareOutputFolder)
{
    struct Case {
        std::string folder;
        std::string error;
        bool created;
    } cases[] = {
        {"frames", "", true},
        {"shots", "", false},
        {"shots/kept.bmp", "cannot use the folder shots/kept.bmp: it is not a folder", false},
        {"missing/frames",
         std::string("cannot create the folder missing/frames: ") + std::strerror(ENOENT), false},
        {"/proc", "cannot write into the folder /proc: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        bool created = !c.created;
        const std::string error = prepareOutputFolder(c.folder, created);
        if (c.folder == "/proc") {
            EXPECT_EQ(error.substr(0, c.error.size()), c.error);
            EXPECT_GT(error.size(), c.error.size());
        } else {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(created, c.created);
        if (c.error.empty()) {
            EXPECT_TRUE(fs::is_directory(c.folder));
            EXPECT_TRUE(fs::is_empty(c.folder) || c.folder == "shots") << "the probe is gone";
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator("shots"), fs::directory_iterator{}), 2)
        << "shots holds old/, kept.bmp and nothing the probe left";
}

}  // namespace
