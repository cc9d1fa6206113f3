// The PNG sequence.
#include "record/png_frames.h"

#include "system/output_files.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

std::string pngFrameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", frame);
    return name;
}

std::string writePngFrame(const std::string& folder, int frame,
                          const std::vector<std::uint8_t>& rgb, int width, int height)
{
    const std::string path = folder + "/" + pngFrameName(frame);
    std::string temporary;
    const int fd = createTemporaryBeside(path, temporary);
    if (fd < 0) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const std::string error = "cannot write " + path + ": " + std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        return error;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const bool encoded = png_image_write_to_stdio(&image, file, 0, rgb.data(), width * 3, nullptr);
    const int writeError = errno;
    png_image_free(&image);
    const bool flushed = encoded && std::fflush(file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !flushed || !closed) {
        unlink(temporary.c_str());
        if (!encoded) {
            const std::string why =
                image.message[0] != '\0' ? image.message : std::strerror(writeError);
            return "cannot write " + path + ": " + why;
        }
        return "cannot write " + path + ": " + std::strerror(flushed ? errno : flushError);
    }
    if (const int error = commitTemporary(temporary, path); error != 0) {
        return "cannot write " + path + ": " + std::strerror(error);
    }
    return {};
}
