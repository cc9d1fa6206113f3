// Where a write lands when its name is a symbolic link: the end of the chain, read link by link
// from each link's own folder, and the chains that cannot take a file.
#include "app/output_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class Links : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/wave-medium-links-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        original = fs::current_path();
        fs::current_path(root);
        fs::create_directories("shots/old");
        fs::create_directories("links");
        std::FILE* plain = std::fopen("shots/kept.bmp", "w");
        ASSERT_NE(plain, nullptr);
        std::fclose(plain);
    }
    void TearDown() override
    {
        fs::current_path(original);
        fs::remove_all(root);
    }

    fs::path root;
    fs::path original;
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

}  // namespace
