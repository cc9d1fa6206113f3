// The running executable's own path.
#include "system/executable_path.h"

#include <unistd.h>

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
