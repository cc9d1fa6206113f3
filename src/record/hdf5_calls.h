// The HDF5 library's calls as the data file makes them: failures noted rather than printed,
// with the system's reason where there is one, and handles closed by their own close function.
#pragma once

#include <hdf5.h>

#include <initializer_list>
#include <string>
#include <utility>

// The reason noted for the last failure, which it then forgets.
std::string libraryReason();

// Forgets the failure noted, if any.
void forgetLibraryFailure();

// The library says nothing on stderr and notes each failure instead, on the calling thread.
void quietLibrary();

// A handle of the library, closed with its own close function.
class Handle {
public:
    Handle() = default;
    Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
    Handle(Handle&& other) noexcept : id_(other.id_), close_(other.close_) { other.id_ = -1; }
    Handle& operator=(Handle&& other) noexcept
    {
        std::swap(id_, other.id_);
        std::swap(close_, other.close_);
        return *this;
    }
    ~Handle() { reset(); }
    // Closes the handle; answers false when the close failed.
    bool reset()
    {
        const bool closed = id_ < 0 || close_(id_) >= 0;
        id_ = -1;
        return closed;
    }
    hid_t get() const { return id_; }
    bool ok() const { return id_ >= 0; }

private:
    hid_t id_ = -1;
    herr_t (*close_)(hid_t) = nullptr;
};

// A simple dataspace of dims, growable to maxDims where given.
Handle space(std::initializer_list<hsize_t> dims, std::initializer_list<hsize_t> maxDims = {});

bool writeStringAttribute(hid_t on, const char* name, const std::string& value);
bool writeIntAttribute(hid_t on, const char* name, int value);
