// The probes' datasets of the data file, through libhdf5.
#include "record/probe_dataset.h"

#include "record/hdf5_calls.h"

#include <hdf5_hl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

// Rows go in chunks of about this many bytes, so that a long run's series reads in few chunks
// and a frame's row costs no chunk of its own.
constexpr hsize_t CHUNK_BYTES = 64 * 1024;

// A dataset growing along its first axis, one row at a time, chunked by rows.
hid_t growing(hid_t file, const char* name, hid_t type, int rank, hsize_t width, hsize_t rowBytes)
{
    // Both ranks share these two-entry arrays: HDF5 reads only the first rank entries, so width
    // plays no part for rank 1. The dataset starts with no rows, and an unlimited axis requires
    // the chunked layout set below.
    const std::array<hsize_t, 2> dims{0, width};
    const std::array<hsize_t, 2> maxDims{H5S_UNLIMITED, width};
    // Ten probes make rows of 40 bytes, so 65536 / 40 = 1638 rows a chunk. A row longer than
    // CHUNK_BYTES divides to 0, which is raised to 1 because HDF5 refuses an empty chunk. rowBytes
    // must not be 0; create returns before this when there are no cells.
    const std::array<hsize_t, 2> chunk{std::max<hsize_t>(1, CHUNK_BYTES / rowBytes), width};
    const hid_t space = H5Screate_simple(rank, dims.data(), maxDims.data());
    const hid_t properties = H5Pcreate(H5P_DATASET_CREATE);
    // Stays -1 when any step fails, which is how create learns of it. The dataspace and the
    // property list are closed either way, as an open dataset does not depend on them.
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
    // row counts from 0 and equals the number of rows already there: row 7 grows the dataset to 8
    // rows and fills the last.
    const std::array<hsize_t, 2> extent{row + 1, width};
    if (H5Dset_extent(set, extent.data()) < 0) {
        return false;
    }
    // Fetched after the dataset has grown: a dataspace taken earlier would keep the old extent,
    // and the new row would lie outside it.
    const hid_t file = H5Dget_space(set);
    const std::array<hsize_t, 2> start{row, 0};
    const std::array<hsize_t, 2> count{1, width};
    const hid_t memory = H5Screate_simple(rank, count.data(), nullptr);
    // The chain stops at the first failure, while the closes below still release whatever was
    // opened.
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
    // The handles stay at -1, and append, keepThrough and close then succeed without doing
    // anything.
    if (cells.empty()) {
        return true;
    }
    points_ = cells.size();
    firstFrame_ = firstFrame;
    // The file's types are fixed as little-endian; append hands over native values and the library
    // converts them where the machine differs.
    values_ = growing(file, "probes", H5T_IEEE_F32LE, 2, points_, points_ * sizeof(float));
    frames_ = growing(file, "probe_frame", H5T_STD_I32LE, 1, 1, sizeof(std::int32_t));
    std::vector<std::int32_t> indices;
    for (const ProbeCell& cell : cells) {
        // Flattened with z first: a cell at x 3, y 4, z 5 becomes 5, 4, 3, and cell k starts at
        // index 3 * k.
        indices.insert(indices.end(), {cell.z, cell.y, cell.x});
    }
    const std::array<hsize_t, 2> dims{points_, 3};
    const hid_t space = H5Screate_simple(2, dims.data(), nullptr);
    const hid_t where = space < 0 ? -1
                                  : H5Dcreate2(file, "probe_cells", H5T_STD_I32LE, space,
                                               H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    // With firstFrame 100 the rows attribute says that probes[i] is frame 100 + i, which holds
    // only while append gets every frame in turn. After a failure values_ and frames_ may still be
    // open; close or the destructor releases them.
    bool made =
        values_ >= 0 && frames_ >= 0 && where >= 0 &&
        H5Dwrite(where, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, indices.data()) >= 0 &&
        writeStringAttribute(where, "axes", "probe zyx") &&
        writeStringAttribute(where, "columns", "z y x: probes[:, k] = level[z][y][x]") &&
        writeStringAttribute(values_, "axes", "probe_frame probe") &&
        writeStringAttribute(values_, "rows",
                             "one per frame from the first frame written to the last, written or "
                             "not: probes[i] is frame probe_frame[i] = " +
                                 std::to_string(firstFrame) + " + i") &&
        writeStringAttribute(frames_, "axes", "probe_frame");
    // Runs only when all three datasets exist, since it attaches scales to them.
    made = made && nameAxes(file, where, indices.size() / 3);
    // The close stands first in the expression so that it happens even when made is already false.
    made = (where < 0 || H5Dclose(where) >= 0) && made;
    if (space >= 0) {
        H5Sclose(space);
    }
    return made;
}

bool ProbeDataset::nameAxes(hid_t file, hid_t cells, hsize_t points)
{
    // probe: the probes' numbers, 0 on; zyx: the three indices of a cell, a dimension with no
    // values of its own (netCDF's words for it, which its readers look for).
    const std::array<hsize_t, 1> count{points};
    const std::array<hsize_t, 1> three{3};
    // The dataspaces need no check of their own: an invalid one makes H5Dcreate2 fail, which ok()
    // reports below.
    const Handle countSpace(H5Screate_simple(1, count.data(), nullptr), H5Sclose);
    const Handle threeSpace(H5Screate_simple(1, three.data(), nullptr), H5Sclose);
    const Handle numbers(H5Dcreate2(file, "probe", H5T_STD_I32LE, countSpace.get(), H5P_DEFAULT,
                                    H5P_DEFAULT, H5P_DEFAULT),
                         H5Dclose);
    const Handle zyx(H5Dcreate2(file, "zyx", H5T_STD_I32LE, threeSpace.get(), H5P_DEFAULT,
                                H5P_DEFAULT, H5P_DEFAULT),
                     H5Dclose);
    std::vector<std::int32_t> order(points);
    for (hsize_t k = 0; k < points; ++k) {
        order[k] = static_cast<std::int32_t>(k);
    }
    const std::array<std::int32_t, 3> axes{0, 1, 2};
    // Each scale gets its name before it is attached. frames_ is both data and scale: its frame
    // numbers become the coordinates of axis 0 of values_. The numbers scale is shared by axis 1
    // of values_ and axis 0 of cells, which ties column k to the cell in row k.
    return numbers.ok() && zyx.ok() &&
           H5Dwrite(numbers.get(), H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, order.data()) >=
               0 &&
           H5Dwrite(zyx.get(), H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, axes.data()) >= 0 &&
           H5DSset_scale(frames_, "probe_frame") >= 0 &&
           H5DSset_scale(numbers.get(), "probe") >= 0 &&
           H5DSset_scale(zyx.get(), "This is a netCDF dimension but not a netCDF variable.") >= 0 &&
           H5DSattach_scale(values_, frames_, 0) >= 0 &&
           H5DSattach_scale(values_, numbers.get(), 1) >= 0 &&
           H5DSattach_scale(cells, numbers.get(), 0) >= 0 &&
           H5DSattach_scale(cells, zyx.get(), 1) >= 0 &&
           writeStringAttribute(frames_, "long_name", "frame number of a row of probes") &&
           writeStringAttribute(frames_, "units", "frames") &&
           writeStringAttribute(numbers.get(), "long_name",
                                "probe number, in the order --probe gave them") &&
           writeStringAttribute(values_, "long_name", "the medium's level at the probed cells") &&
           writeStringAttribute(values_, "comment",
                                "no physical unit: the medium's own values, as it holds them, "
                                "bit for bit") &&
           writeStringAttribute(cells, "long_name", "z, y, x of each probed cell") &&
           writeStringAttribute(cells, "units", "cells");
}

bool ProbeDataset::append(int frame, const float* values)
{
    if (values_ < 0) {
        return true;
    }
    const std::int32_t number = frame;
    // Both rows go in at index rows_, which moves on only when both are written. If the second
    // write fails, values_ is one row longer than frames_, and a later keepThrough cuts both back
    // to a common length.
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
    // With firstFrame_ 10, a lastFrame of 14 wants 5 rows and a lastFrame of 7 wants -2, taken as
    // 0. The sum is done in long long so that it cannot overflow an int.
    const long long wanted = static_cast<long long>(lastFrame) - firstFrame_ + 1;
    // The negative case is cut to 0 before the cast, as hsize_t is unsigned and would turn it into
    // a huge count that keeps every row. The minimum means this never adds rows: with 3 rows,
    // wanting 5 leaves 3.
    rows_ = std::min<hsize_t>(rows_, static_cast<hsize_t>(std::max(wanted, 0LL)));
    const std::array<hsize_t, 2> extent{rows_, points_};
    // Done as a statement of its own so that frames_ is still resized when values_ fails.
    const bool values = H5Dset_extent(values_, extent.data()) >= 0;
    return H5Dset_extent(frames_, extent.data()) >= 0 && values;
}

bool ProbeDataset::close()
{
    bool closed = true;
    // Each handle is tested separately, because a failed create may have opened only one. A failed
    // close does not stop the other, and the reset to -1 makes a second call, such as the
    // destructor's, do nothing.
    for (hid_t* set : {&values_, &frames_}) {
        if (*set >= 0) {
            closed = H5Dclose(*set) >= 0 && closed;
            *set = -1;
        }
    }
    return closed;
}
