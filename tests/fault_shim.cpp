// Preloaded into the recorder by its tests, to make a call fail as a healthy machine would not:
//
// FAULT_THROW_PNG=N        the Nth PNG frame's encoding throws std::bad_alloc (on the thread
//                          that writes the frames)
// FAULT_THROW_HDF5_CREATE  creating the data file throws std::runtime_error (on the main
//                          thread, while the outputs are prepared)
// FAULT_FAIL_RENAME=SUFFIX a rename onto a name that ends in SUFFIX fails with EIO
#include <hdf5.h>
#include <png.h>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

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
