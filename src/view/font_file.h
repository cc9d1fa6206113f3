// Where the labels' font is looked for: the working directory first, then beside the executable,
// then where an installation keeps it.
#pragma once

#include <string>
#include <vector>

constexpr const char* FONT_FILE_NAME = "DoulosSILR.ttf";
// Beside bin/ in an installed tree: bin/wave-medium reads share/wave-medium/DoulosSILR.ttf.
constexpr const char* FONT_SHARE_DIRECTORY = "share/wave-medium";

// The font files to try, in order: FONT_FILE_NAME in the working directory, then the copy in the
// directory of executablePath, then the one in FONT_SHARE_DIRECTORY of that directory's parent
// (/usr/bin/wave-medium: /usr/share/wave-medium/DoulosSILR.ttf). The last two are left out when
// executablePath names no directory.
std::vector<std::string> fontFileCandidates(const std::string& executablePath);
