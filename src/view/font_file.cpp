// Where the labels' font is looked for.
#include "font_file.h"

#include <unistd.h>

std::vector<std::string> fontFileCandidates(const std::string& executablePath)
{
    std::vector<std::string> candidates{FONT_FILE_NAME};
    const std::size_t slash = executablePath.rfind('/');
    if (slash != std::string::npos) {
        candidates.push_back(executablePath.substr(0, slash + 1) + FONT_FILE_NAME);
    }
    return candidates;
}

std::string executablePath()
{
    // Only the kernel's link is trusted: nothing from the command line or the environment
    // decides where the font is read from.
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    return path;
}
