// Preloaded into the recorder by its tests, to make a call fail as a healthy machine would not:
//
// FAULT_THROW_PNG=N        the Nth PNG frame's encoding throws std::bad_alloc (on the thread
//                          that writes the frames)
// FAULT_THROW_HDF5_CREATE  creating the data file throws std::runtime_error (on the main
//                          thread, while the outputs are prepared)
// FAULT_FAIL_RENAME=SUFFIX a rename onto a name that ends in SUFFIX fails with EIO
// FAULT_FULL_AT_CLOSE      closing a data file fails, as on a full disk, while the hidden
//                          reserve of room beside it still exists
#include <hdf5.h>
#include <png.h>

#include <dlfcn.h>
#include <glob.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

template <typename Function>
Function* real(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

std::atomic<int> pngFrames{0};

}  // namespace

extern "C" int png_image_write_to_stdio(png_imagep image, FILE* file, int convert_to_8_bit,
                                        const void* buffer, png_int_32 row_stride,
                                        const void* colormap)
{
    if (const char* at = std::getenv("FAULT_THROW_PNG"); at != nullptr) {
        if (++pngFrames == std::atoi(at)) {
            throw std::bad_alloc();
        }
    }
    return real<decltype(png_image_write_to_stdio)>("png_image_write_to_stdio")(
        image, file, convert_to_8_bit, buffer, row_stride, colormap);
}

extern "C" hid_t H5Fcreate(const char* name, unsigned flags, hid_t create, hid_t access)
{
    if (std::getenv("FAULT_THROW_HDF5_CREATE") != nullptr) {
        throw std::runtime_error("the data file's library threw");
    }
    return real<decltype(H5Fcreate)>("H5Fcreate")(name, flags, create, access);
}

// The data file's temporary name is .NAME.XXXXXX, its reserve's .NAME.reserve.XXXXXX.
extern "C" herr_t H5Fclose(hid_t file)
{
    bool reserved = false;
    if (std::getenv("FAULT_FULL_AT_CLOSE") != nullptr) {
        char name[4096];
        // Looked up as the call is made: ffmpeg, which the shim is loaded into as well, has
        // no libhdf5.
        const ssize_t length = real<decltype(H5Fget_name)>("H5Fget_name")(file, name, sizeof name);
        if (length > 7 && static_cast<std::size_t>(length) < sizeof name) {
            const std::string pattern = std::string(name, length - 7) + ".reserve.*";
            glob_t found{};
            reserved = glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0;
            globfree(&found);
        }
    }
    const herr_t closed = real<decltype(H5Fclose)>("H5Fclose")(file);
    return reserved ? -1 : closed;
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    if (const char* suffix = std::getenv("FAULT_FAIL_RENAME"); suffix != nullptr) {
        const std::size_t length = std::strlen(to);
        const std::size_t ending = std::strlen(suffix);
        if (length >= ending && std::strcmp(to + length - ending, suffix) == 0) {
            errno = EIO;
            return -1;
        }
    }
    return real<decltype(rename)>("rename")(from, to);
}
