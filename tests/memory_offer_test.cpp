// The memory on offer, read from small copies of /proc and /sys/fs/cgroup: what each layout of
// control groups gives, and what cannot be read.
#include "system/memory_offer.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs parseMemAvailable on bare strings, then readMemoryOffer on a small tree that takes the
// place of the system's root. Each row of the second table maps relative paths to file contents;
// offerFor empties the tree, writes the row's files and reads the offer back, so that no row sees
// another's files. The available memory and the room under control group limits are expected
// separately, and either can be missing while the other is known.
TEST(ParseMemAvailable, ReadsTheLineOrNothing)
{
    // These lines also carry kB figures, so the parser has to pick by name: with both but no
    // MemAvailable line, it must answer nothing and not fall back on MemFree.
    const std::string before = "MemTotal:       24680700 kB\nMemFree:        22000000 kB\n";
    const std::string after = "Buffers:           81920 kB\n";
    // The name has to open its line, so the XMemAvailable row yields 7 kB and not 5. Two rows
    // probe overflow at different steps: the twenty-digit number is already past 64 bits as it is
    // read, while 2^54 fits and only its product with 1024, exactly 2^64, does not.
    const struct {
        std::string text;
        // Empty means no usable figure, which differs from a reading of zero: "0 kB" must give 0,
        // a malformed line nothing.
        std::optional<std::uint64_t> want;
    } cases[] = {
        {before + "MemAvailable:   24004356 kB\n" + after, 24004356ull * 1024},
        {"MemAvailable: 1 kB", 1024},
        {"MemAvailable:\t\t0 kB\n", 0},
        {before + after, std::nullopt},  // kernels before 3.14 have no such line
        {"", std::nullopt},
        {"MemAvailable:   lots kB\n", std::nullopt},
        {"MemAvailable:   1200 MB\n", std::nullopt},
        {"MemAvailable:   12x4 kB\n", std::nullopt},
        {"MemAvailable:   -5 kB\n", std::nullopt},
        {"MemAvailable:\n", std::nullopt},
        {"MemAvailable:   99999999999999999999 kB\n", std::nullopt},
        {"MemAvailable:   18014398509481984 kB\n", std::nullopt},  // 2^54 kB: no byte count
        {"XMemAvailable:  5 kB\nMemAvailable:   7 kB\n", 7 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseMemAvailable(c.text), c.want);
    }
}

// A scratch root that holds the files a case writes, paths relative to it.
class FakeSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to exist before root can take its path.
        scratch.emplace("memory");
        root = scratch->path();
    }
    void TearDown() override { scratch.reset(); }

    void write(const std::string& path, const std::string& text)
    {
        // The path must not start with a slash: joined to root, an absolute path would replace it
        // and the write would land in the real system.
        const fs::path file = root / path;
        // An output stream makes no folders, so the parents come first. The row with
        // "g/memory.max/not-a-file" relies on this: it turns memory.max into a folder, a limit
        // that exists but cannot be read as a file.
        fs::create_directories(file.parent_path());
        // The unnamed stream is closed at the end of the statement, so the text is on file before
        // anything reads it.
        std::ofstream(file) << text;
    }

    MemoryOffer offerFor(const std::map<std::string, std::string>& files)
    {
        // Without this, a memory.max left at the top of the mount by one row would limit the rows
        // after it.
        fs::remove_all(root);
        fs::create_directories(root);
        for (const auto& [path, text] : files) {
            write(path, text);
        }
        return readMemoryOffer(root.string());
    }

    // Optional, so that the folder is made in SetUp and given up in TearDown instead of living as
    // long as the fixture object.
    std::optional<ScratchFolder> scratch;
    fs::path root;
};

TEST_F(FakeSystem, ControlGroupLayouts)
{
    // Gives 3000000 * 1024 = 3072000000 bytes available; MemTotal is there to be passed over.
    const std::string meminfo = "MemTotal: 8000000 kB\nMemAvailable: 3000000 kB\n";
    const std::string v2 = "sys/fs/cgroup/";
    // Lies inside the version 2 mount point, so a single tree can hold both layouts, as the hybrid
    // rows need.
    const std::string v1 = "sys/fs/cgroup/memory/";
    // Room is limit less usage, with file cache taken off the usage. In the version 2 cache row
    // that is 3000000000 - (1500000000 - 200000000 - 300000000) = 2000000000; counting the "file"
    // line instead would give 2100000000. The version 1 row uses the total_ lines: 2147483648 -
    // (1073741824 - 2 * 268435456) = 1610612736. Parents count too, and the smallest room wins:
    // under /a/b/c, a/b leaves 3000000000 but a only 1000000000.
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        std::optional<std::uint64_t> available;
        // Empty when no limit applies or none can be read. Usage above the limit gives 0: 1000 -
        // 5000 must not wrap round to a huge unsigned number.
        std::optional<std::uint64_t> room;
    } cases[] = {
        {"nothing readable", {}, std::nullopt, std::nullopt},
        {"no control group file", {{"proc/meminfo", meminfo}}, 3072000000, std::nullopt},
        {"version 2, no limit anywhere",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/user.slice/run.scope\n"},
          {v2 + "user.slice/run.scope/memory.max", "max\n"},
          {v2 + "user.slice/run.scope/memory.current", "5000\n"},
          {v2 + "user.slice/memory.max", "max\n"},
          {v2 + "user.slice/memory.current", "9000\n"}},
         3072000000,
         std::nullopt},
        {"version 2, its own limit less usage, less file cache",
         {{"proc/self/cgroup", "0::/run.scope\n"},
          {v2 + "run.scope/memory.max", "3000000000\n"},
          {v2 + "run.scope/memory.current", "1500000000\n"},
          {v2 + "run.scope/memory.stat",
           "anon 900000000\nfile 600000000\nactive_file 200000000\ninactive_file 300000000\n"}},
         std::nullopt,
         2000000000},
        {"version 2, the tighter limit of a parent",
         {{"proc/self/cgroup", "0::/a/b/c\n"},
          {v2 + "a/b/c/memory.max", "max\n"},
          {v2 + "a/b/c/memory.current", "100\n"},
          {v2 + "a/b/memory.max", "4000000000\n"},
          {v2 + "a/b/memory.current", "1000000000\n"},
          {v2 + "a/memory.max", "1500000000\n"},
          {v2 + "a/memory.current", "500000000\n"}},
         std::nullopt,
         1000000000},
        {"version 2, usage over the limit",
         {{"proc/self/cgroup", "0::/g\n"},
          {v2 + "g/memory.max", "1000\n"},
          {v2 + "g/memory.current", "5000\n"}},
         std::nullopt,
         0},
        {"version 2 in a namespace: the mount's top is the group",
         {{"proc/self/cgroup", "0::/\n"},
          {v2 + "memory.max", "2000000000\n"},
          {v2 + "memory.current", "500000000\n"}},
         std::nullopt,
         1500000000},
        {"version 2 seen from outside the namespace: only the mount's top",
         {{"proc/self/cgroup", "0::/../../etc\n"},
          {v2 + "memory.max", "2000000000\n"},
          {v2 + "memory.current", "0\n"},
          {"sys/fs/etc/memory.max", "1\n"},
          {"sys/fs/etc/memory.current", "0\n"}},
         std::nullopt,
         2000000000},
        {"version 2, garbage and unreadable limits are no limit",
         {{"proc/self/cgroup", "0::/g/h\n"},
          {v2 + "g/h/memory.max", "a lot\n"},
          {v2 + "g/h/memory.current", "1\n"},
          {v2 + "g/memory.max/not-a-file", ""},
          {v2 + "g/memory.current", "1\n"}},
         std::nullopt,
         std::nullopt},
        {"version 2 where the group is not mounted: the top of the mount",
         {{"proc/self/cgroup", "0::/docker/1234\n"},
          {v2 + "memory.max", "3000000000\n"},
          {v2 + "memory.current", "1000000000\n"}},
         std::nullopt,
         2000000000},
        {"version 1, hierarchical file cache",
         {{"proc/self/cgroup", "12:pids:/x\n4:memory:/docker/abc\n0::/\n"},
          {v1 + "docker/abc/memory.limit_in_bytes", "2147483648\n"},
          {v1 + "docker/abc/memory.usage_in_bytes", "1073741824\n"},
          {v1 + "docker/abc/memory.stat",
           "cache 1\nactive_file 1\ninactive_file 1\ntotal_active_file 268435456\n"
           "total_inactive_file 268435456\n"},
          {v1 + "docker/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "docker/memory.usage_in_bytes", "1073741824\n"}},
         std::nullopt,
         1610612736},
        {"version 1, memory among other controllers",
         {{"proc/self/cgroup", "3:cpu,memory,cpuacct:/job\n"},
          {v1 + "job/memory.limit_in_bytes", "1000000000\n"},
          {v1 + "job/memory.usage_in_bytes", "400000000\n"}},
         std::nullopt,
         600000000},
        {"version 1 without memory: only other controllers",
         {{"proc/self/cgroup", "3:cpu,cpuacct:/job\n"},
          {v1 + "job/memory.limit_in_bytes", "1000000000\n"},
          {v1 + "job/memory.usage_in_bytes", "400000000\n"}},
         std::nullopt,
         std::nullopt},
        {"hybrid: version 1 limits, version 2 in unified without memory files",
         {{"proc/self/cgroup", "4:memory:/m\n0::/m\n"},
          {v1 + "m/memory.limit_in_bytes", "3000000000\n"},
          {v1 + "m/memory.usage_in_bytes", "1000000000\n"},
          {v2 + "unified/m/cgroup.procs", "1\n"}},
         std::nullopt,
         2000000000},
        {"hybrid with the memory controller in unified",
         {{"proc/self/cgroup", "0::/m\n"},
          {v2 + "unified/m/memory.max", "3000000000\n"},
          {v2 + "unified/m/memory.current", "2500000000\n"}},
         std::nullopt,
         500000000},
        {"a broken control group file",
         {{"proc/self/cgroup", "garbage\n::\n0:/x\n"}, {v2 + "memory.max", "1\n"}},
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryOffer offer = offerFor(c.files);
        // Optionals compare as a whole, so a 0 where nothing was expected fails, and so does the
        // reverse.
        EXPECT_EQ(offer.available, c.available);
        EXPECT_EQ(offer.cgroupRoom, c.room);
        // The table has no column for this: it is expected to be empty whatever files a row holds.
        EXPECT_FALSE(offer.addressSpace.has_value());
    }
}

}  // namespace
