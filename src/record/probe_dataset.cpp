// The probes' datasets of the data file, through libhdf5.
#include "record/probe_dataset.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

// Rows go in chunks of about this many bytes, so that a long run's series reads in few chunks
// and a frame's row costs no chunk of its own.
constexpr hsize_t CHUNK_BYTES = 64 * 1024;

bool writeText(hid_t on, const char* name, const std::string& value)
{
    const hid_t type = H5Tcopy(H5T_C_S1);
    const hid_t scalar = H5Screate(H5S_SCALAR);
    bool written = type >= 0 && scalar >= 0 && H5Tset_size(type, value.size()) >= 0 &&
                   H5Tset_strpad(type, H5T_STR_NULLTERM) >= 0;
    if (written) {
        const hid_t attribute = H5Acreate2(on, name, type, scalar, H5P_DEFAULT, H5P_DEFAULT);
        written = attribute >= 0 && H5Awrite(attribute, type, value.c_str()) >= 0;
        written = (attribute < 0 || H5Aclose(attribute) >= 0) && written;
    }
    if (scalar >= 0) {
        H5Sclose(scalar);
    }
    if (type >= 0) {
        H5Tclose(type);
    }
    return written;
}

// A dataset growing along its first axis, one row at a time, chunked by rows.
hid_t growing(hid_t file, const char* name, hid_t type, int rank, hsize_t width, hsize_t rowBytes)
{
    const std::array<hsize_t, 2> dims{0, width};
    const std::array<hsize_t, 2> maxDims{H5S_UNLIMITED, width};
    const std::array<hsize_t, 2> chunk{std::max<hsize_t>(1, CHUNK_BYTES / rowBytes), width};
    const hid_t space = H5Screate_simple(rank, dims.data(), maxDims.data());
    const hid_t properties = H5Pcreate(H5P_DATASET_CREATE);
    hid_t set = -1;
    if (space >= 0 && properties >= 0 && H5Pset_chunk(properties, rank, chunk.data()) >= 0) {
        set = H5Dcreate2(file, name, type, space, H5P_DEFAULT, properties, H5P_DEFAULT);
    }
    if (properties >= 0) {
        H5Pclose(properties);
    }
    if (space >= 0) {
        H5Sclose(space);
    }
    return set;
}

// Grows set by one row and writes it from values.
bool appendRow(hid_t set, hid_t memoryType, const void* values, hsize_t row, int rank,
               hsize_t width)
{
    const std::array<hsize_t, 2> extent{row + 1, width};
    if (H5Dset_extent(set, extent.data()) < 0) {
        return false;
    }
    const hid_t file = H5Dget_space(set);
    const std::array<hsize_t, 2> start{row, 0};
    const std::array<hsize_t, 2> count{1, width};
    const hid_t memory = H5Screate_simple(rank, count.data(), nullptr);
    const bool written = file >= 0 && memory >= 0 &&
                         H5Sselect_hyperslab(file, H5S_SELECT_SET, start.data(), nullptr,
                                             count.data(), nullptr) >= 0 &&
                         H5Dwrite(set, memoryType, memory, file, H5P_DEFAULT, values) >= 0;
    if (memory >= 0) {
        H5Sclose(memory);
    }
    if (file >= 0) {
        H5Sclose(file);
    }
    return written;
}

}  // namespace

bool ProbeDataset::create(hid_t file, const std::vector<ProbeCell>& cells, int firstFrame)
{
    if (cells.empty()) {
        return true;
    }
    points_ = cells.size();
    firstFrame_ = firstFrame;
    values_ = growing(file, "probes", H5T_IEEE_F32LE, 2, points_, points_ * sizeof(float));
    frames_ = growing(file, "probe_frame", H5T_STD_I32LE, 1, 1, sizeof(std::int32_t));
    std::vector<std::int32_t> indices;
    for (const ProbeCell& cell : cells) {
        indices.insert(indices.end(), {cell.z, cell.y, cell.x});
    }
    const std::array<hsize_t, 2> dims{points_, 3};
    const hid_t space = H5Screate_simple(2, dims.data(), nullptr);
    const hid_t where = space < 0 ? -1
                                  : H5Dcreate2(file, "probe_cells", H5T_STD_I32LE, space,
                                               H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    bool made =
        values_ >= 0 && frames_ >= 0 && where >= 0 &&
        H5Dwrite(where, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, indices.data()) >= 0 &&
        writeText(where, "axes", "probe zyx") &&
        writeText(where, "columns", "z y x: probes[:, k] = level[z][y][x]") &&
        writeText(values_, "axes", "probe_frame probe") &&
        writeText(values_, "rows",
                  "one per frame from the first frame written to the last, written or "
                  "not: probes[i] is frame probe_frame[i] = " +
                      std::to_string(firstFrame) + " + i") &&
        writeText(frames_, "axes", "probe_frame");
    made = (where < 0 || H5Dclose(where) >= 0) && made;
    if (space >= 0) {
        H5Sclose(space);
    }
    return made;
}

bool ProbeDataset::append(int frame, const float* values)
{
    if (values_ < 0) {
        return true;
    }
    const std::int32_t number = frame;
    if (!appendRow(values_, H5T_NATIVE_FLOAT, values, rows_, 2, points_) ||
        !appendRow(frames_, H5T_NATIVE_INT32, &number, rows_, 1, 1)) {
        return false;
    }
    ++rows_;
    return true;
}

bool ProbeDataset::keepThrough(int lastFrame)
{
    if (values_ < 0) {
        return true;
    }
    const long long wanted = static_cast<long long>(lastFrame) - firstFrame_ + 1;
    rows_ = std::min<hsize_t>(rows_, static_cast<hsize_t>(std::max(wanted, 0LL)));
    const std::array<hsize_t, 2> extent{rows_, points_};
    const bool values = H5Dset_extent(values_, extent.data()) >= 0;
    return H5Dset_extent(frames_, extent.data()) >= 0 && values;
}

bool ProbeDataset::close()
{
    bool closed = true;
    for (hid_t* set : {&values_, &frames_}) {
        if (*set >= 0) {
            closed = H5Dclose(*set) >= 0 && closed;
            *set = -1;
        }
    }
    return closed;
}
