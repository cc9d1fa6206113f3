// Where the labels' font is looked for: the working directory first, then beside the executable.
#pragma once

#include <string>
#include <vector>

constexpr const char* FONT_FILE_NAME = "DoulosSILR.ttf";

// The font files to try, in order: FONT_FILE_NAME in the working directory, then the copy in the
// directory of executablePath. The second is left out when executablePath names no directory.
std::vector<std::string> fontFileCandidates(const std::string& executablePath);

// The running executable's own path, as the kernel reports it; empty when it cannot be read.
std::string executablePath();
