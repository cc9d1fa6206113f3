// The running executable's own path, as the kernel reports it.
#pragma once

#include <string>

// The path that /proc/self/exe links to; empty when it cannot be read.
std::string executablePath();
