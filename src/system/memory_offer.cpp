// What the system offers a run: /proc/meminfo, the control groups of versions 1 and 2, the
// process's limits and the threads' stacks.
#include "system/memory_offer.h"

#include <fstream>
#include <limits>
#include <pthread.h>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t DEFAULT_STACK_BYTES = 8 * 1024 * 1024;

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

}  // namespace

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
