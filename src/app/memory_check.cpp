// Whether the system can give a run what it takes: the machine's available memory, the control
// groups' limits and the process's address-space limits against the medium and the rest.
#include "app/memory_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <pthread.h>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t MIB = 1024 * 1024;

// Beyond the medium, measured as the peak resident size less the medium (AMD EPYC Zen 4,
// 15 hardware threads): the window program 113 MB in a window of Xvfb, drawn by Mesa's software
// renderer; the recorder 15 MB; ffmpeg, a process of its own, 249 MB for a film of 901 frames.
// The recorder's sweeps add their gathered slices, two sets of 1.56 MB for each level, and a
// source's impulses, 0.9 MB for each level: 32 MB at the deepest sweep.
constexpr std::uint64_t WINDOW_OTHER_MEMORY = 128 * MIB;
constexpr std::uint64_t SWEEP_BUFFER_MEMORY = 32 * MIB;
constexpr std::uint64_t RECORDER_OTHER_MEMORY = 32 * MIB + SWEEP_BUFFER_MEMORY;
constexpr std::uint64_t FFMPEG_MEMORY = 256 * MIB;

// Address space beyond the medium and the threads: the libraries, for the window with a
// software renderer's code generator. In a window of Xvfb on 15 hardware threads the program
// ran 46 threads and reached 4.69 GB: the step's threads, the renderer's two for each hardware
// thread and the main one, each with a stack, and those of the step and one of the renderer's
// per hardware thread each with a malloc arena.
constexpr std::uint64_t WINDOW_LIBRARY_ADDRESS_SPACE = 384 * MIB;
constexpr std::uint64_t RECORDER_LIBRARY_ADDRESS_SPACE = 64 * MIB + SWEEP_BUFFER_MEMORY;
// The address space that the C library reserves for a thread that allocates: one heap.
constexpr std::uint64_t MALLOC_ARENA_BYTES = 64 * MIB;
constexpr std::uint64_t DEFAULT_STACK_BYTES = 8 * MIB;

std::optional<std::string> readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return text.str();
}

// A whole decimal number, surrounding blanks and one final newline allowed.
std::optional<std::uint64_t> parseNumber(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t\n");
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = begin; i <= end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::uint64_t> readNumber(const std::string& path)
{
    const std::optional<std::string> text = readText(path);
    return text ? parseNumber(*text) : std::nullopt;
}

// The value of "name <number>" in a memory.stat file, 0 when it is not there.
std::uint64_t statValue(const std::string& stat, const std::string& name)
{
    std::istringstream lines(stat);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, name.size() + 1, name + " ") == 0) {
            return parseNumber(line.substr(name.size() + 1)).value_or(0);
        }
    }
    return 0;
}

std::uint64_t lessOrZero(std::uint64_t a, std::uint64_t b)
{
    return a > b ? a - b : 0;
}

// The room left under one group's limit, absent when the group sets none or cannot be read.
// The page cache of files counts in the usage but is given back before the group runs short.
std::optional<std::uint64_t> groupRoom(const std::string& folder, bool version2)
{
    const std::string limitFile = version2 ? "memory.max" : "memory.limit_in_bytes";
    const std::string usageFile = version2 ? "memory.current" : "memory.usage_in_bytes";
    const std::optional<std::uint64_t> limit = readNumber(folder + "/" + limitFile);
    const std::optional<std::uint64_t> usage = readNumber(folder + "/" + usageFile);
    if (!limit || !usage) {
        return std::nullopt;  // "max", garbage, or no such group here
    }
    const std::string stat = readText(folder + "/memory.stat").value_or("");
    // Version 1 gives the totals of the group and the groups below it under "total_".
    const std::string prefix =
        !version2 && stat.find("\ntotal_inactive_file ") != std::string::npos ? "total_" : "";
    const std::uint64_t fileCache =
        statValue(stat, prefix + "active_file") + statValue(stat, prefix + "inactive_file");
    return lessOrZero(*limit, lessOrZero(*usage, fileCache));
}

// The group's folder and each one above it, up to the top of the hierarchy's mount. A path
// outside this mount's view (a ".." part, as a namespace shows one) gives the top alone.
std::vector<std::string> groupFolders(const std::string& mount, const std::string& path)
{
    std::vector<std::string> parts;
    std::istringstream split(path);
    std::string part;
    bool outside = path.empty() || path[0] != '/';
    while (std::getline(split, part, '/')) {
        if (part == "..") {
            outside = true;
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    if (outside) {
        parts.clear();
    }
    std::vector<std::string> folders;
    for (std::size_t depth = parts.size() + 1; depth-- > 0;) {
        std::string folder = mount;
        for (std::size_t i = 0; i < depth; ++i) {
            folder += "/" + parts[i];
        }
        folders.push_back(folder);
    }
    return folders;
}

bool namesMemory(const std::string& controllers)
{
    std::istringstream split(controllers);
    std::string controller;
    while (std::getline(split, controller, ',')) {
        if (controller == "memory") {
            return true;
        }
    }
    return false;
}

void keepLeast(std::optional<std::uint64_t>& least, std::optional<std::uint64_t> value)
{
    if (value && (!least || *value < *least)) {
        least = value;
    }
}

// Bytes in GB with two decimals: what a run needs rounded up, what the system gives down, so
// that a refusal never shows two equal figures.
enum class Rounding { up, down, nearest };

std::string gigabytes(std::uint64_t bytes, Rounding rounding)
{
    const double hundredths = static_cast<double>(bytes) / 1e7;
    const double shown = (rounding == Rounding::up     ? std::ceil(hundredths)
                          : rounding == Rounding::down ? std::floor(hundredths)
                                                       : std::round(hundredths)) /
                         100;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f GB", shown);
    return text;
}

std::optional<AddressSpaceLimit> processAddressSpaceLimit()
{
    std::optional<AddressSpaceLimit> lowest;
    const struct {
        int resource;
        const char* option;
    } limits[] = {{RLIMIT_AS, "ulimit -v"}, {RLIMIT_DATA, "ulimit -d"}};
    for (const auto& limit : limits) {
        struct rlimit value {};
        if (getrlimit(limit.resource, &value) == 0 && value.rlim_cur != RLIM_INFINITY &&
            (!lowest || value.rlim_cur < lowest->bytes)) {
            lowest = AddressSpaceLimit{static_cast<std::uint64_t>(value.rlim_cur), limit.option};
        }
    }
    return lowest;
}

}  // namespace

MemoryNeeds windowNeeds(int stepThreads, int hardwareThreads, std::uint64_t stackBytes)
{
    const std::uint64_t step = static_cast<std::uint64_t>(std::max(stepThreads, 1));
    const std::uint64_t hardware = static_cast<std::uint64_t>(std::max(hardwareThreads, 1));
    const std::uint64_t stacks = (step + 2 * hardware + 1) * stackBytes;
    const std::uint64_t arenas = (step + hardware) * MALLOC_ARENA_BYTES;
    return {MEDIUM_BYTES + WINDOW_OTHER_MEMORY,
            MEDIUM_BYTES + WINDOW_LIBRARY_ADDRESS_SPACE + stacks + arenas};
}

MemoryNeeds recorderNeeds(int threads, std::uint64_t stackBytes, bool film)
{
    const std::uint64_t threadCount = static_cast<std::uint64_t>(std::max(threads, 1));
    return {MEDIUM_BYTES + RECORDER_OTHER_MEMORY + (film ? FFMPEG_MEMORY : 0),
            MEDIUM_BYTES + RECORDER_LIBRARY_ADDRESS_SPACE + threadCount * stackBytes};
}

std::optional<std::uint64_t> parseMemAvailable(const std::string& meminfo)
{
    std::istringstream lines(meminfo);
    std::string line;
    const std::string name = "MemAvailable:";
    while (std::getline(lines, line)) {
        if (line.compare(0, name.size(), name) != 0) {
            continue;
        }
        std::string number = line.substr(name.size());
        const std::size_t unit = number.rfind(" kB");
        if (unit == std::string::npos || unit + 3 != number.size()) {
            return std::nullopt;
        }
        const std::optional<std::uint64_t> kilobytes = parseNumber(number.substr(0, unit));
        if (!kilobytes || *kilobytes > std::numeric_limits<std::uint64_t>::max() / 1024) {
            return std::nullopt;
        }
        return *kilobytes * 1024;
    }
    return std::nullopt;
}

MemoryOffer readMemoryOffer(const std::string& root)
{
    MemoryOffer offer;
    if (const std::optional<std::string> meminfo = readText(root + "/proc/meminfo")) {
        offer.available = parseMemAvailable(*meminfo);
    }
    const std::optional<std::string> groups = readText(root + "/proc/self/cgroup");
    if (!groups) {
        return offer;
    }
    // "0::/path" for version 2; "4:memory:/path" (controllers separated by commas) for 1.
    std::istringstream lines(*groups);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::vector<std::string> mounts;
        const bool version2 = line.compare(0, first, "0") == 0 && controllers.empty();
        if (version2) {
            mounts = {root + "/sys/fs/cgroup", root + "/sys/fs/cgroup/unified"};
        } else if (namesMemory(controllers)) {
            mounts = {root + "/sys/fs/cgroup/memory"};
        }
        for (const std::string& mount : mounts) {
            for (const std::string& folder : groupFolders(mount, path)) {
                keepLeast(offer.cgroupRoom, groupRoom(folder, version2));
            }
        }
    }
    return offer;
}

std::string memoryShortage(const MemoryNeeds& needs, const MemoryOffer& offer)
{
    const std::string need = "the run needs " + gigabytes(needs.memory, Rounding::up) + " (" +
                             gigabytes(MEDIUM_BYTES, Rounding::nearest) + " of it for the medium)";
    if (offer.available && *offer.available < needs.memory &&
        (!offer.cgroupRoom || *offer.available <= *offer.cgroupRoom)) {
        return "not enough memory: " + need + ", the system has " +
               gigabytes(*offer.available, Rounding::down) + " available";
    }
    if (offer.cgroupRoom && *offer.cgroupRoom < needs.memory) {
        return "not enough memory: " + need + ", its control group allows " +
               gigabytes(*offer.cgroupRoom, Rounding::down) + " more";
    }
    if (offer.addressSpace && offer.addressSpace->bytes < needs.addressSpace) {
        return "not enough address space: the run needs " +
               gigabytes(needs.addressSpace, Rounding::up) + ", the limit set with " +
               offer.addressSpace->option + " allows " +
               gigabytes(offer.addressSpace->bytes, Rounding::down);
    }
    return {};
}

std::string systemMemoryShortage(const MemoryNeeds& needs)
{
    MemoryOffer offer = readMemoryOffer("");
    offer.addressSpace = processAddressSpaceLimit();
    return memoryShortage(needs, offer);
}

void exitWhenShortOfMemory(const char* program, const MemoryNeeds& needs)
{
    const std::string shortage = systemMemoryShortage(needs);
    if (!shortage.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, shortage.c_str());
        std::exit(1);
    }
}

int hardwareThreadCount()
{
    return static_cast<int>(std::thread::hardware_concurrency());
}

std::uint64_t threadStackBytes()
{
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0) {
        return DEFAULT_STACK_BYTES;
    }
    std::size_t bytes = 0;
    pthread_attr_getstacksize(&attributes, &bytes);
    pthread_attr_destroy(&attributes);
    return bytes > 0 ? bytes : DEFAULT_STACK_BYTES;
}
