// The window program's own command line: the help and version texts, and which one is asked for.
#pragma once

#include <string>

enum class UsageRequest { none, help, version };

// What the arguments ask for: help for --help or -h, version for --version, whichever comes
// first; none otherwise, as the window program takes no options and ignores its arguments.
UsageRequest usageRequest(int argc, const char* const* argv);

// The text that --help prints: what the program does, its keys, the capture, the environment.
std::string windowUsage();

// "wave-medium <version>" and a newline.
std::string windowVersion();
