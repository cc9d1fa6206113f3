// The HDF5 library's calls as the data file makes them: its failures noted, handles, attributes.
#include "record/hdf5_calls.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The reason for the first failure of the library on this thread since it was last asked for,
// noted as the failing call returns: any later call clears the library's own record of it.
thread_local std::string noted;

// Notes the innermost reason on the failing call's stack: the system's error where a system
// call failed ("No space left on device"), else the library's own words.
herr_t noteFailure(hid_t stack, void*)
{
    if (!noted.empty()) {
        return 0;
    }
    struct Found {
        std::string text;
        bool done = false;
    } found;
    H5Ewalk2(
        stack, H5E_WALK_UPWARD,
        [](unsigned, const H5E_error2_t* error, void* data) -> herr_t {
            auto* into = static_cast<Found*>(data);
            if (into->done || error->desc == nullptr) {
                return 0;
            }
            const std::string desc = error->desc;
            if (const std::size_t at = desc.find("errno = "); at != std::string::npos) {
                into->text = std::strerror(std::atoi(desc.c_str() + at + 8));
                into->done = true;
            } else if (into->text.empty()) {
                into->text = desc;
            }
            return 0;
        },
        &found);
    noted = found.text.empty() ? "the HDF5 library failed" : found.text;
    return 0;
}

}  // namespace

// The reason noted for the last failure, which it then forgets.
std::string libraryReason()
{
    std::string reason = noted.empty() ? "the HDF5 library failed" : noted;
    noted.clear();
    return reason;
}

void forgetLibraryFailure()
{
    noted.clear();
}

// The library says nothing on stderr and notes each failure instead, on the calling thread (the
// setting is a thread's own): a failure is said once, in the recorder's line.
void quietLibrary()
{
    H5Eset_auto2(H5E_DEFAULT, noteFailure, nullptr);
    noted.clear();
}

Handle space(std::initializer_list<hsize_t> dims, std::initializer_list<hsize_t> maxDims)
{
    const std::vector<hsize_t> d(dims);
    const std::vector<hsize_t> m(maxDims);
    return {H5Screate_simple(static_cast<int>(d.size()), d.data(), m.empty() ? nullptr : m.data()),
            H5Sclose};
}

// As a variable-length UTF-8 string, which h5py and netCDF readers give as text, not bytes.
bool writeStringAttribute(hid_t on, const char* name, const std::string& value)
{
    const Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!type.ok() || H5Tset_size(type.get(), H5T_VARIABLE) < 0 ||
        H5Tset_cset(type.get(), H5T_CSET_UTF8) < 0) {
        return false;
    }
    const Handle scalar(H5Screate(H5S_SCALAR), H5Sclose);
    const Handle attribute(H5Acreate2(on, name, type.get(), scalar.get(), H5P_DEFAULT, H5P_DEFAULT),
                           H5Aclose);
    const char* text = value.c_str();
    return attribute.ok() && H5Awrite(attribute.get(), type.get(), &text) >= 0;
}

bool writeIntAttribute(hid_t on, const char* name, int value)
{
    const Handle scalar(H5Screate(H5S_SCALAR), H5Sclose);
    const Handle attribute(
        H5Acreate2(on, name, H5T_STD_I32LE, scalar.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    return attribute.ok() && H5Awrite(attribute.get(), H5T_NATIVE_INT, &value) >= 0;
}
