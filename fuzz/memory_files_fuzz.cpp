// Fuzzes the reading of the memory on offer: the input is the text of the files the programs
// read, separated by NUL bytes, in this order: /proc/meminfo, /proc/self/cgroup, then for a
// control group /g and the top of each hierarchy, version 2's memory.max, memory.current and
// memory.stat, and version 1's memory.limit_in_bytes, memory.usage_in_bytes and memory.stat.
// They are written under a scratch root that the real reader is pointed at; the refusal line
// made from what it read must be one line.
#include "app/memory_check.h"
#include "fuzz/fuzz_support.h"
#include "system/memory_offer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void makeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
}

void writeFile(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr);
    require(std::fwrite(text.data(), 1, text.size(), file) == text.size());
    std::fclose(file);
}

const std::string& scratchRoot()
{
    static const std::string root = makeScratchFolder("memory-fuzz");
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            texts.emplace_back();
        } else {
            texts.back() += static_cast<char>(data[i]);
        }
    }
    texts.resize(8);
    const std::string& root = scratchRoot();
    parseMemAvailable(texts[0]);

    const std::string version2 = root + "/sys/fs/cgroup";
    const std::string version1 = root + "/sys/fs/cgroup/memory";
    for (const std::string& folder : {root + "/proc/self", version2 + "/g", version1 + "/g"}) {
        makeFolders(folder);
    }
    writeFile(root + "/proc/meminfo", texts[0]);
    writeFile(root + "/proc/self/cgroup", texts[1]);
    for (const std::string& folder : {version2, version2 + "/g"}) {
        writeFile(folder + "/memory.max", texts[2]);
        writeFile(folder + "/memory.current", texts[3]);
        writeFile(folder + "/memory.stat", texts[4]);
    }
    for (const std::string& folder : {version1, version1 + "/g"}) {
        writeFile(folder + "/memory.limit_in_bytes", texts[5]);
        writeFile(folder + "/memory.usage_in_bytes", texts[6]);
        writeFile(folder + "/memory.stat", texts[7]);
    }
    const MemoryOffer offer = readMemoryOffer(root);
    for (const MemoryNeeds& needs :
         {windowNeeds(4, 8, 8 << 20), recorderNeeds(1, 8 << 20, {256u << 20, 0})}) {
        const std::string line = memoryShortage(needs, offer);
        require(line.find('\n') == std::string::npos);
    }
    return 0;
}
