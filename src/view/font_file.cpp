// Where the labels' font is looked for.
#include "view/font_file.h"

#include <filesystem>

std::vector<std::string> fontFileCandidates(const std::string& executablePath)
{
    std::vector<std::string> candidates{FONT_FILE_NAME};
    const std::size_t slash = executablePath.rfind('/');
    if (slash != std::string::npos) {
        candidates.push_back(executablePath.substr(0, slash + 1) + FONT_FILE_NAME);
        // The kernel's path holds no links and no "..", so the prefix is the executable's
        // directory's parent, taken as written; the root is its own parent.
        const std::filesystem::path prefix =
            std::filesystem::path(executablePath).parent_path().parent_path();
        candidates.push_back((prefix / FONT_SHARE_DIRECTORY / FONT_FILE_NAME).string());
    }
    return candidates;
}
