// What the fuzz targets share: a check that stops the run where it fails, and a scratch folder
// of their own.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

// Aborts unless holds, so that the fuzzer keeps the input that broke it.
inline void require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// A new folder named for the target, under TMPDIR when set (so that scripts/fuzz can remove
// it with the run), else under /tmp.
inline std::string makeScratchFolder(const std::string& target)
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
        "/wave-medium-" + target + "-XXXXXX";
    require(mkdtemp(pattern.data()) != nullptr);
    return pattern;
}
