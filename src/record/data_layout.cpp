// The data file's datasets in HDF5, as the data output writes them through Debian's libhdf5.
#include "record/data_layout.h"

#include "app/shell_words.h"
#include "medium/kernel_catalogue.h"
#include "medium/medium.h"
#include "medium/source.h"
#include "system/output_files.h"
#include "view/profile_curves.h"

#include <hdf5_hl.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace {

constexpr hsize_t SIZE = MEDIUM_SIZE;

// What a frame adds to the file at most, its metadata included, and what closing the file
// adds at most: both are kept below the largest size the file may have.
constexpr std::uint64_t FRAME_BYTES = (SIZE + 1) * SIZE * sizeof(float) + 64 * 1024;
constexpr std::uint64_t CLOSING_BYTES = 1024 * 1024;

// The frames' own numbers go in chunks of this many, through the library's chunk cache.
constexpr hsize_t SCALAR_CHUNK = 1024;

Handle dataset(hid_t at, const char* name, hid_t type, std::initializer_list<hsize_t> dims,
               std::initializer_list<hsize_t> maxDims, std::initializer_list<hsize_t> chunk,
               const char* axes)
{
    const Handle shape = space(dims, maxDims);
    const Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    const std::vector<hsize_t> c(chunk);
    if (!c.empty()) {
        H5Pset_chunk(properties.get(), static_cast<int>(c.size()), c.data());
    }
    H5Pset_fill_time(properties.get(), H5D_FILL_TIME_NEVER);
    Handle set(H5Dcreate2(at, name, type, shape.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT),
               H5Dclose);
    if (set.ok() && !writeStringAttribute(set.get(), "axes", axes)) {
        set.reset();
    }
    return set;
}

// A dataset of frames in file, growing by one row a frame, one row a chunk.
Handle rows(hid_t file, const char* name, hid_t type, int rowAxes, const char* axes)
{
    const hsize_t grow = H5S_UNLIMITED;
    switch (rowAxes) {
    case 0:
        return dataset(file, name, type, {0}, {grow}, {SCALAR_CHUNK}, axes);
    case 1:
        return dataset(file, name, type, {0, SIZE}, {grow, SIZE}, {1, SIZE}, axes);
    default:
        return dataset(file, name, type, {0, SIZE, SIZE}, {grow, SIZE, SIZE}, {1, SIZE, SIZE},
                       axes);
    }
}

// A cell index 0 to 623 in file as a dimension scale of its own name.
bool indexScale(hid_t file, Handle& scale, const char* name, const std::string& longName)
{
    scale = dataset(file, name, H5T_STD_I32LE, {SIZE}, {}, {}, name);
    std::array<std::int32_t, MEDIUM_SIZE> index{};
    for (int i = 0; i < MEDIUM_SIZE; ++i) {
        index[i] = i;
    }
    return scale.ok() &&
           H5Dwrite(scale.get(), H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, index.data()) >=
               0 &&
           H5DSset_scale(scale.get(), name) >= 0 &&
           writeStringAttribute(scale.get(), "long_name", longName) &&
           writeStringAttribute(scale.get(), "units", "cells");
}

// Names the axes of set by the scales given, in order, and says what it holds.
bool describe(const Handle& set, std::initializer_list<const Handle*> scales,
              const std::string& longName, const char* units)
{
    unsigned axis = 0;
    for (const Handle* scale : scales) {
        if (H5DSattach_scale(set.get(), scale->get(), axis++) < 0) {
            return false;
        }
    }
    if (!writeStringAttribute(set.get(), "long_name", longName)) {
        return false;
    }
    if (units == nullptr) {
        return writeStringAttribute(set.get(), "comment",
                                    "no physical unit: the medium's own values, as it "
                                    "holds them, bit for bit");
    }
    return *units == '\0' || writeStringAttribute(set.get(), "units", units);
}

// Grows a dataset of rows by one and writes the new row from values; a row has rank - 1
// axes of the medium's width, or none.
bool appendRow(const Handle& set, hid_t memoryType, const void* values, hsize_t row, hsize_t width,
               int rank)
{
    std::array<hsize_t, 4> extent{row + 1, width, width, width};
    if (H5Dset_extent(set.get(), extent.data()) < 0) {
        return false;
    }
    const Handle file(H5Dget_space(set.get()), H5Sclose);
    const std::array<hsize_t, 4> start{row, 0, 0, 0};
    std::array<hsize_t, 4> count{1, width, width, width};
    if (!file.ok() || H5Sselect_hyperslab(file.get(), H5S_SELECT_SET, start.data(), nullptr,
                                          count.data(), nullptr) < 0) {
        return false;
    }
    const Handle memory(H5Screate_simple(rank, count.data(), nullptr), H5Sclose);
    return memory.ok() &&
           H5Dwrite(set.get(), memoryType, memory.get(), file.get(), H5P_DEFAULT, values) >= 0;
}

}  // namespace

std::string DataLayout::create(const std::string& path, const RecordOptions& options)
{
    // The file format of libhdf5 1.10, whose index of a growing dataset's chunks (an
    // extensible array) can shrink back past a chunk that a full disk kept from being
    // written, and which readers can follow while it is written (single writer, multiple
    // readers); h5py and ParaView on Debian 12 read it with the same library.
    const Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    H5Pset_libver_bounds(access.get(), H5F_LIBVER_V110, H5F_LIBVER_V110);
    // No lock of the file: a reader trying it at the moment of its creation would make the
    // creation fail ("Resource temporarily unavailable"), and readers that follow it need
    // none; the file's own flags tell them whether it is open for them.
    H5Pset_file_locking(access.get(), false, true);
    file_ = Handle(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access.get()), H5Fclose);
    if (!file_.ok()) {
        return libraryReason();
    }
    const hid_t f = file_.get();
    // Every object and attribute is made now: a file that readers follow takes no new one.
    slices_ = rows(f, "slices", H5T_IEEE_F32LE, 2, "frame z y");
    axis_ = rows(f, "axis", H5T_IEEE_F32LE, 1, "frame z");
    frame_ = rows(f, "frame", H5T_STD_I32LE, 0, "frame");
    direction_ = rows(f, "time_direction", H5T_STD_I8LE, 0, "frame");
    source_ = rows(f, "source_active", H5T_STD_U8LE, 0, "frame");
    if (!slices_.ok() || !axis_.ok() || !frame_.ok() || !direction_.ok() || !source_.ok() ||
        H5DSset_scale(frame_.get(), "frame") < 0 ||
        !writeStringAttribute(frame_.get(), "long_name", "frame number, counted from 0") ||
        !writeStringAttribute(frame_.get(), "units", "frames") ||
        !indexScale(f, z_, "z", "plane z of level[z][y][x]: the slice view's window column") ||
        !indexScale(f, y_, "y", "row y of level[z][y][x]: the slice view's window row") ||
        !describe(slices_, {&frame_, &z_, &y_},
                  "the medium's level on the plane x = " + std::to_string(MEDIUM_CENTER),
                  nullptr) ||
        !describe(axis_, {&frame_, &z_},
                  "the medium's level on the line y = x = " + std::to_string(MEDIUM_CENTER),
                  nullptr) ||
        !describe(direction_, {&frame_}, "direction of time: 1 forward, -1 reversed", "") ||
        !describe(source_, {&frame_}, "1 while the source acts on the frame", "")) {
        return libraryReason();
    }
    if (!options.volumeFrames.empty()) {
        const hsize_t grow = H5S_UNLIMITED;
        levelFrame_ =
            dataset(f, "level_frame", H5T_STD_I32LE, {0}, {grow}, {SCALAR_CHUNK}, "level_frame");
        // One plane a chunk, so that a plane of a level reads on its own.
        levels_ = dataset(f, "levels", H5T_IEEE_F32LE, {0, SIZE, SIZE, SIZE},
                          {grow, SIZE, SIZE, SIZE}, {1, 1, SIZE, SIZE}, "level_frame z y x");
        if (!levelFrame_.ok() || !levels_.ok() ||
            H5DSset_scale(levelFrame_.get(), "level_frame") < 0 ||
            !writeStringAttribute(levelFrame_.get(), "long_name",
                                  "frame number of a whole level") ||
            !writeStringAttribute(levelFrame_.get(), "units", "frames") ||
            !indexScale(f, x_, "x", "column x of level[z][y][x], fastest in memory") ||
            !describe(levels_, {&levelFrame_, &z_, &y_, &x_},
                      "the medium's whole level at a frame of --volume", nullptr)) {
            return libraryReason();
        }
    }
    std::vector<std::string> commandLine{RECORDER_NAME};
    commandLine.insert(commandLine.end(), options.arguments.begin(), options.arguments.end());
    const std::string centre = std::to_string(MEDIUM_CENTER);
    const bool described =
        writeIntAttribute(f, "medium_size", MEDIUM_SIZE) &&
        writeIntAttribute(f, "slice_column", MEDIUM_CENTER) &&
        writeStringAttribute(f, "slice_plane",
                             "x = " + centre +
                                 " of level[z][y][x]: slices[i][z][y] = level[z][y][" + centre +
                                 "], shown at window column z, row y") &&
        writeStringAttribute(
            f, "axis_line",
            "y = x = " + centre + ": axis[i][z] = level[z][" + centre + "][" + centre + "]") &&
        writeIntAttribute(f, "source_wavelength", SOURCE_WAVELENGTH) &&
        writeStringAttribute(f, "program", RECORDER_NAME) &&
        writeStringAttribute(f, "version", RECORDER_VERSION) &&
        writeStringAttribute(f, "kernel", stencilKernelName(stencilKernelInUse())) &&
        writeStringAttribute(f, "command_line", shellWords(commandLine));
    if (!described || !probes_.create(f, options.probes, options.frames.first) ||
        H5Fflush(f, H5F_SCOPE_LOCAL) < 0 || H5Fstart_swmr_write(f) < 0) {
        return libraryReason();
    }
    probeCount_ = options.probes.size();
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        largest_ = largestFileSize(fd);
        ::close(fd);
    }
    return {};
}

bool DataLayout::append(const WrittenFrame& frame)
{
    const std::int32_t number = frame.frame;
    const std::int8_t direction = frame.drawn.timeReversed ? -1 : 1;
    const std::uint8_t source = frame.drawn.sourceActive ? 1 : 0;
    const AxisCells axis = centreAxisOf(frame.slice);
    if (frame.level != nullptr) {
        if (!levels_.ok()) {
            return false;
        }
        const std::int32_t levelNumber = frame.frame;
        if (!appendRow(levels_, H5T_NATIVE_FLOAT, frame.level, levelRows_, SIZE, 4) ||
            !appendRow(levelFrame_, H5T_NATIVE_INT32, &levelNumber, levelRows_, 1, 1)) {
            return false;
        }
    }
    // The frame's number last: a reader that follows the file counts the rows by it.
    if (!appendRow(slices_, H5T_NATIVE_FLOAT, frame.slice.data(), rows_, SIZE, 3) ||
        !appendRow(axis_, H5T_NATIVE_FLOAT, axis.data(), rows_, SIZE, 2) ||
        !appendRow(direction_, H5T_NATIVE_INT8, &direction, rows_, 1, 1) ||
        !appendRow(source_, H5T_NATIVE_UINT8, &source, rows_, 1, 1) ||
        !appendRow(frame_, H5T_NATIVE_INT32, &number, rows_, 1, 1) ||
        H5Fflush(file_.get(), H5F_SCOPE_LOCAL) < 0) {
        return false;
    }
    ++rows_;
    if (frame.level != nullptr) {
        ++levelRows_;
    }
    lastFrame_ = frame.frame;
    return true;
}

bool DataLayout::appendProbes(int frame, const float* values)
{
    return probes_.append(frame, values);
}

bool DataLayout::keepProbesThrough(int lastFrame)
{
    return probes_.keepThrough(lastFrame);
}

bool DataLayout::fits(const WrittenFrame& frame) const
{
    return fits(FRAME_BYTES + (frame.level != nullptr ? sizeof(Field) : 0));
}

bool DataLayout::fitsProbeRow() const
{
    // A row of each probe dataset, and a new chunk of each at most.
    return fits(probeCount_ * sizeof(float) + 3 * 64 * 1024);
}

bool DataLayout::fits(std::uint64_t bytes) const
{
    if (largest_ == UINT64_MAX) {
        return true;
    }
    hsize_t size = 0;
    if (H5Fget_filesize(file_.get(), &size) < 0) {
        return false;
    }
    const std::uint64_t need = bytes + CLOSING_BYTES;
    return size <= largest_ && need <= largest_ - size;
}

bool DataLayout::trimToCompleted()
{
    bool trimmed = true;
    for (const Handle* set :
         {&slices_, &axis_, &frame_, &direction_, &source_, &levels_, &levelFrame_}) {
        if (set->ok()) {
            const std::array<hsize_t, 4> extent{
                set == &levels_ || set == &levelFrame_ ? levelRows_ : rows_, SIZE, SIZE, SIZE};
            trimmed = H5Dset_extent(set->get(), extent.data()) >= 0 && trimmed;
        }
    }
    trimmed = probes_.keepThrough(lastFrame_) && trimmed;
    forgetLibraryFailure();
    return trimmed;
}

bool DataLayout::close()
{
    bool closed = true;
    for (Handle* handle : {&slices_, &axis_, &frame_, &direction_, &source_, &z_, &y_, &x_,
                           &levels_, &levelFrame_}) {
        closed = handle->reset() && closed;
    }
    closed = probes_.close() && closed;
    return file_.reset() && closed;
}
