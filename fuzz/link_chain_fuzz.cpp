// Fuzzes the following of the output path's links: the input, as lines, is the path to save to
// and then the entries of a scratch folder, each "l NAME TARGET" (a symbolic link), "f NAME"
// (a plain file) or "d NAME" (a folder), NAME one part without a slash. The real resolver the
// programs call follows the path, taken from that folder when relative; what it answers must be
// a plain file, a name that does not exist yet, or an error line.
#include "fuzz/fuzz_support.h"
#include "system/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

constexpr int MAX_ENTRIES = 16;

// An empty scratch folder for each input. Its entries are one level deep (names hold no slash,
// folders stay empty), so emptying it is one pass.
const std::string& emptyFolder()
{
    static const std::string folder = makeScratchFolder("link-fuzz");
    DIR* entries = opendir(folder.c_str());
    require(entries != nullptr);
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        const std::string path = folder + "/" + name;
        if (name != "." && name != ".." && unlink(path.c_str()) != 0) {
            require(rmdir(path.c_str()) == 0);
        }
    }
    closedir(entries);
    return folder;
}

bool isOnePart(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) {
        return 0;  // no path or link target holds a NUL byte
    }
    const std::string& folder = emptyFolder();
    std::istringstream lines(text);
    std::string path;
    std::getline(lines, path);
    if (path.empty() || path[0] != '/') {
        path = folder + "/" + path;
    }
    std::string line;
    for (int entries = 0; entries < MAX_ENTRIES && std::getline(lines, line); ++entries) {
        const std::size_t space = line.find(' ', 2);
        const std::string name = line.size() > 2 ? line.substr(2, space - 2) : "";
        if (line.size() < 3 || line[1] != ' ' || !isOnePart(name)) {
            continue;
        }
        const std::string entry = folder + "/" + name;
        if (line[0] == 'l' && space != std::string::npos && space + 1 < line.size()) {
            symlink(line.substr(space + 1).c_str(), entry.c_str());
        } else if (line[0] == 'f') {
            const int fd = open(entry.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                close(fd);
            }
        } else if (line[0] == 'd') {
            mkdir(entry.c_str(), 0755);
        }
    }
    std::string resolved;
    const std::string error = resolveLinks(path, resolved);
    if (!error.empty()) {
        require(error.find('\n') == std::string::npos);
        return 0;
    }
    struct stat info {};
    if (lstat(resolved.c_str(), &info) == 0) {
        require(S_ISREG(info.st_mode));
    } else {
        require(errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == EACCES ||
                errno == ELOOP);
    }
    return 0;
}
