// The screen capture: the window's picture as a BMP file that replaces the old one only whole.
#include "app/screen_capture.h"

#include "system/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool reportSaveFailure(const std::string& reason)
{
    std::fprintf(stderr, "wave-medium: cannot save %s: %s\n", CAPTURE_FILE_NAME, reason.c_str());
    return false;
}

// The BMP image of the surface, as the library's writer makes it, held in memory.
bool encodeBmp(SDL_Surface* screen, std::vector<unsigned char>& image)
{
    image.assign(static_cast<std::size_t>(screen->h) * (screen->w * 4 + 4) + 1024, 0);
    SDL_RWops* stream = SDL_RWFromMem(image.data(), static_cast<int>(image.size()));
    if (stream == nullptr) {
        return false;
    }
    const bool written = SDL_SaveBMP_RW(screen, stream, 0) == 0;
    const long size = SDL_RWtell(stream);
    SDL_RWclose(stream);
    if (!written || size <= 0) {
        return false;
    }
    image.resize(static_cast<std::size_t>(size));
    return true;
}

}  // namespace

bool saveScreenCapture(SDL_Surface* screen)
{
    std::vector<unsigned char> image;
    if (!encodeBmp(screen, image)) {
        return reportSaveFailure(SDL_GetError());
    }
    // A complete file under a private name first, then one rename over the old capture. Where
    // the capture is a link, both happen beside the file it leads to, and the link stays.
    std::string target;
    if (const std::string error = resolveLinks(CAPTURE_FILE_NAME, target); !error.empty()) {
        return reportSaveFailure(error);
    }
    std::string temporary;
    const int fd = createTemporaryBeside(target, temporary);
    if (fd < 0) {
        return reportSaveFailure(std::strerror(errno));
    }
    const bool written = writeAll(fd, image.data(), image.size());
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        removeTemporary(temporary);
        return reportSaveFailure(std::strerror(error));
    }
    if (const int error = commitTemporary(temporary, target); error != 0) {
        return reportSaveFailure(std::strerror(error));
    }
    return true;
}
