// The output that writes the data file through Debian's libhdf5, and its XDMF description.
#include "record/data_file.h"

#include "medium/kernel_catalogue.h"
#include "medium/medium.h"
#include "medium/source.h"
#include "record/frame_output.h"
#include "record/hdf5_calls.h"
#include "record/probe_dataset.h"
#include "system/output_files.h"

#include <hdf5.h>
#include <hdf5_hl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr hsize_t SIZE = MEDIUM_SIZE;

// Room kept on the data file's disk while the run goes: when the disk fills, this file goes
// first, so that the data file can still be closed with every frame completed before.
constexpr std::size_t RESERVE_BYTES = 1024 * 1024;

// What a frame adds to the file at most, its metadata included, and what closing the file
// adds at most: both are kept below the largest size the file may have.
constexpr std::uint64_t FRAME_BYTES = (SIZE + 1) * SIZE * sizeof(float) + 64 * 1024;
constexpr std::uint64_t CLOSING_BYTES = 1024 * 1024;

// The frames' own numbers go in chunks of this many, through the library's chunk cache.
constexpr hsize_t SCALAR_CHUNK = 1024;

// The text of a command line as a shell would take it back: each argument that holds anything
// but letters, digits and a few marks between single quotes.
std::string shellWords(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) ||
                   std::strchr("-_./:=@,+%", c) != nullptr;
        });
        if (!text.empty()) {
            text += ' ';
        }
        if (plain) {
            text += word;
            continue;
        }
        text += '\'';
        for (const char c : word) {
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        text += '\'';
    }
    return text;
}

// --data FILE.h5 [--volume LIST]: the values of every written frame, appended as each frame
// comes and flushed, so that the file holds each completed frame; the file and its description
// appear under their names once the run ends.
class DataOutput : public FrameOutput {
public:
    explicit DataOutput(const RecordOptions& options) : options_(options), path_(options.dataFile)
    {
    }

    ~DataOutput() override
    {
        freeReserve();
        closeAll();
    }

    std::string prepare() override
    {
        // A file whose close failed stays in the library's list, and the library's own
        // closing at exit would fault on it: the recorder closes every file itself, and
        // nothing is left for that closing.
        H5dont_atexit();
        quietLibrary();
        struct stat info {};
        const std::string xdmfPath = xdmfNameFor(path_);
        const std::string levelsPath = levelsXdmfNameFor(path_);
        const bool levels = !options_.volumeFrames.empty();
        for (const std::string& name : {path_, xdmfPath, levelsPath}) {
            if ((levels || name != levelsPath) && stat(name.c_str(), &info) == 0 &&
                S_ISDIR(info.st_mode)) {
                return "cannot write " + name + ": it is a folder";
            }
        }
        // A missing folder is made, one level (its parent must exist), as the PNG frames' is.
        if (const std::size_t slash = path_.rfind('/'); slash != std::string::npos && slash > 0) {
            folder_ = path_.substr(0, slash);
            if (stat(folder_.c_str(), &info) != 0 && errno == ENOENT) {
                if (mkdir(folder_.c_str(), 0777) != 0) {
                    return "cannot create the folder " + folder_ + ": " + std::strerror(errno);
                }
                folderCreated_ = true;
            }
        }
        // A name that is a link lands where the link leads, and the link stays.
        if (const std::string error = resolveLinks(path_, target_); !error.empty()) {
            return "cannot write " + path_ + ": " + error;
        }
        if (const std::string error = resolveLinks(xdmfPath, xdmfTarget_); !error.empty()) {
            return "cannot write " + xdmfPath + ": " + error;
        }
        // Resolved with or without --volume: a last run's description of its levels goes at
        // the commit in either case, as it describes other data.
        if (const std::string error = resolveLinks(levelsPath, levelsXdmfTarget_); !error.empty()) {
            return "cannot write " + levelsPath + ": " + error;
        }
        if (std::string error = reserve(target_, temporary_); !error.empty()) {
            return "cannot write " + path_ + ": " + error;
        }
        if (std::string error = reserve(xdmfTarget_, xdmfTemporary_); !error.empty()) {
            return "cannot write " + xdmfPath + ": " + error;
        }
        if (levels) {
            if (std::string error = reserve(levelsXdmfTarget_, levelsXdmfTemporary_);
                !error.empty()) {
                return "cannot write " + levelsPath + ": " + error;
            }
        }
        if (std::string error = reserve(target_ + ".reserve", reserve_); !error.empty()) {
            return "cannot write " + path_ + ": " + error;
        }
        if (const int fd = open(reserve_.c_str(), O_WRONLY | O_CLOEXEC); fd >= 0) {
            const int error = reserveRoom(fd, RESERVE_BYTES);
            close(fd);
            if (error != 0) {
                return "cannot write " + path_ + ": " + std::strerror(error);
            }
        }
        // The descriptions name the data file by its whole path: ParaView's reader, given a
        // description by a bare name ("run.xdmf"), takes that name for the folder of a
        // relative one ("run.xdmfrun.h5"). The path is the name given, through any link,
        // unless the description's own name is a link elsewhere: then the data file's own.
        dataName_ = xdmfTarget_ == xdmfPath ? path_ : target_;
        if (dataName_.empty() || dataName_[0] != '/') {
            std::string here(PATH_MAX, '\0');
            if (getcwd(here.data(), here.size()) == nullptr) {
                return "cannot write " + xdmfPath + ": " + std::strerror(errno);
            }
            dataName_ = std::string(here.c_str()) + "/" + dataName_;
        }
        if (std::string error = createFile(); !error.empty()) {
            return "cannot write " + path_ + ": " + error;
        }
        if (const int fd = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            largest_ = largestFileSize(fd);
            close(fd);
        }
        return {};
    }

    std::string write(const WrittenFrame& frame) override
    {
        quietLibrary();
        if (frame.slice == nullptr) {
            return "cannot write " + path_ + ": frame " + std::to_string(frame.frame) +
                   " came without its cells";
        }
        if (!fits(frame)) {
            return "cannot write " + path_ + ": " + std::strerror(EFBIG);
        }
        if (!append(frame)) {
            return "cannot write " + path_ + ": " + libraryReason();
        }
        frames_.push_back(frame.frame);
        if (frame.level != nullptr) {
            levelFrames_.push_back(frame.frame);
        }
        return {};
    }

    std::string probe(int frame, const float* values) override
    {
        quietLibrary();
        // A row of each probe dataset, and a new chunk of each at most.
        const std::uint64_t rowBytes = options_.probes.size() * sizeof(float) + 3 * 64 * 1024;
        if (!fits(rowBytes)) {
            return "cannot write " + path_ + ": " + std::strerror(EFBIG);
        }
        if (!probes_.append(frame, values)) {
            return "cannot write " + path_ + ": " + libraryReason();
        }
        return {};
    }

    std::string finish() override
    {
        quietLibrary();
        if (frames_.empty()) {
            discard();
            return {};
        }
        // An interrupted run keeps the probes through its last frame written, as the slices.
        if (!probes_.keepThrough(frames_.back())) {
            const std::string error = "cannot write " + path_ + ": " + libraryReason();
            discard();
            return error;
        }
        return commit();
    }

    void abandon() override
    {
        quietLibrary();
        if (frames_.empty() || !file_.ok()) {
            discard();
            return;
        }
        // The disk may be full: the reserve goes, then the frame that failed, if any, so that
        // the file holds the frames completed before, whole.
        freeReserve();
        if (!trimToCompleted()) {
            keptError_ = "a dataset could not shrink back to the frames completed";
            discard();
            return;
        }
        keptError_ = commit();
    }

    std::string kept() const override
    {
        if (frames_.empty() || !keptError_.empty()) {
            return "no data file was written";
        }
        return "in " + path_ + ": " +
               keptFramesClause(static_cast<int>(frames_.size()), frames_.front(), frames_.back());
    }

    MemoryNeeds needs() const override
    {
        // The swept run's copy of a whole level, which the writing thread writes from.
        if (options_.volumeFrames.empty()) {
            return {};
        }
        return {sizeof(Field), sizeof(Field)};
    }

private:
    static std::string reserve(const std::string& target, std::string& temporary)
    {
        const int fd = createTemporaryBeside(target, temporary);
        if (fd < 0) {
            return std::strerror(errno);
        }
        close(fd);
        return {};
    }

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
        Handle set(
            H5Dcreate2(at, name, type, shape.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT),
            H5Dclose);
        if (set.ok() && !writeStringAttribute(set.get(), "axes", axes)) {
            set.reset();
        }
        return set;
    }

    // A dataset of frames, growing by one row a frame, one row a chunk.
    Handle rows(const char* name, hid_t type, int rowAxes, const char* axes)
    {
        const hsize_t grow = H5S_UNLIMITED;
        switch (rowAxes) {
        case 0:
            return dataset(file_.get(), name, type, {0}, {grow}, {SCALAR_CHUNK}, axes);
        case 1:
            return dataset(file_.get(), name, type, {0, SIZE}, {grow, SIZE}, {1, SIZE}, axes);
        default:
            return dataset(file_.get(), name, type, {0, SIZE, SIZE}, {grow, SIZE, SIZE},
                           {1, SIZE, SIZE}, axes);
        }
    }

    // A cell index 0 to 623 as a dimension scale of its own name.
    bool indexScale(Handle& scale, const char* name, const std::string& longName)
    {
        scale = dataset(file_.get(), name, H5T_STD_I32LE, {SIZE}, {}, {}, name);
        std::array<std::int32_t, MEDIUM_SIZE> index{};
        for (int i = 0; i < MEDIUM_SIZE; ++i) {
            index[i] = i;
        }
        return scale.ok() &&
               H5Dwrite(scale.get(), H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT,
                        index.data()) >= 0 &&
               H5DSset_scale(scale.get(), name) >= 0 &&
               writeStringAttribute(scale.get(), "long_name", longName) &&
               writeStringAttribute(scale.get(), "units", "cells");
    }

    // Names the axes of set by the scales given, in order, and says what it holds.
    static bool describe(const Handle& set, std::initializer_list<const Handle*> scales,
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

    std::string createFile()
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
        file_ = Handle(H5Fcreate(temporary_.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access.get()),
                       H5Fclose);
        if (!file_.ok()) {
            return libraryReason();
        }
        const hid_t f = file_.get();
        // Every object and attribute is made now: a file that readers follow takes no new one.
        slices_ = rows("slices", H5T_IEEE_F32LE, 2, "frame z y");
        axis_ = rows("axis", H5T_IEEE_F32LE, 1, "frame z");
        frame_ = rows("frame", H5T_STD_I32LE, 0, "frame");
        direction_ = rows("time_direction", H5T_STD_I8LE, 0, "frame");
        source_ = rows("source_active", H5T_STD_U8LE, 0, "frame");
        if (!slices_.ok() || !axis_.ok() || !frame_.ok() || !direction_.ok() || !source_.ok() ||
            H5DSset_scale(frame_.get(), "frame") < 0 ||
            !writeStringAttribute(frame_.get(), "long_name", "frame number, counted from 0") ||
            !writeStringAttribute(frame_.get(), "units", "frames") ||
            !indexScale(z_, "z", "plane z of level[z][y][x]: the slice view's window column") ||
            !indexScale(y_, "y", "row y of level[z][y][x]: the slice view's window row") ||
            !describe(slices_, {&frame_, &z_, &y_},
                      "the medium's level on the plane x = " + std::to_string(DATA_SLICE_COLUMN),
                      nullptr) ||
            !describe(axis_, {&frame_, &z_},
                      "the medium's level on the line y = x = " + std::to_string(MEDIUM_CENTER),
                      nullptr) ||
            !describe(direction_, {&frame_}, "direction of time: 1 forward, -1 reversed", "") ||
            !describe(source_, {&frame_}, "1 while the source acts on the frame", "")) {
            return libraryReason();
        }
        if (!options_.volumeFrames.empty()) {
            const hsize_t grow = H5S_UNLIMITED;
            levelFrame_ = dataset(f, "level_frame", H5T_STD_I32LE, {0}, {grow}, {SCALAR_CHUNK},
                                  "level_frame");
            // One plane a chunk, so that a plane of a level reads on its own.
            levels_ = dataset(f, "levels", H5T_IEEE_F32LE, {0, SIZE, SIZE, SIZE},
                              {grow, SIZE, SIZE, SIZE}, {1, 1, SIZE, SIZE}, "level_frame z y x");
            if (!levelFrame_.ok() || !levels_.ok() ||
                H5DSset_scale(levelFrame_.get(), "level_frame") < 0 ||
                !writeStringAttribute(levelFrame_.get(), "long_name",
                                      "frame number of a whole level") ||
                !writeStringAttribute(levelFrame_.get(), "units", "frames") ||
                !indexScale(x_, "x", "column x of level[z][y][x], fastest in memory") ||
                !describe(levels_, {&levelFrame_, &z_, &y_, &x_},
                          "the medium's whole level at a frame of --volume", nullptr)) {
                return libraryReason();
            }
        }
        std::vector<std::string> commandLine{RECORDER_NAME};
        commandLine.insert(commandLine.end(), options_.arguments.begin(), options_.arguments.end());
        const bool described =
            writeIntAttribute(f, "medium_size", MEDIUM_SIZE) &&
            writeIntAttribute(f, "slice_column", DATA_SLICE_COLUMN) &&
            writeStringAttribute(f, "slice_plane",
                                 "x = " + std::to_string(DATA_SLICE_COLUMN) +
                                     " of level[z][y][x]: slices[i][z][y] = level[z][y][" +
                                     std::to_string(DATA_SLICE_COLUMN) +
                                     "], shown at window column z, row y") &&
            writeStringAttribute(f, "axis_line",
                                 "y = x = " + std::to_string(MEDIUM_CENTER) +
                                     ": axis[i][z] = level[z][" + std::to_string(MEDIUM_CENTER) +
                                     "][" + std::to_string(MEDIUM_CENTER) + "]") &&
            writeIntAttribute(f, "source_wavelength", SOURCE_WAVELENGTH) &&
            writeStringAttribute(f, "program", RECORDER_NAME) &&
            writeStringAttribute(f, "version", RECORDER_VERSION) &&
            writeStringAttribute(f, "kernel", stencilKernelName(stencilKernelInUse())) &&
            writeStringAttribute(f, "command_line", shellWords(commandLine));
        if (!described || !probes_.create(f, options_.probes, options_.frames.first) ||
            H5Fflush(f, H5F_SCOPE_LOCAL) < 0 || H5Fstart_swmr_write(f) < 0) {
            return libraryReason();
        }
        return {};
    }

    // Grows a dataset of rows by one and writes the new row from values; a row has rank - 1
    // axes of the medium's width, or none.
    static bool appendRow(const Handle& set, hid_t memoryType, const void* values, hsize_t row,
                          hsize_t width, int rank)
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

    bool append(const WrittenFrame& frame)
    {
        const hsize_t row = frames_.size();
        const std::int32_t number = frame.frame;
        const std::int8_t direction = frame.drawn.timeReversed ? -1 : 1;
        const std::uint8_t source = frame.drawn.sourceActive ? 1 : 0;
        std::array<float, MEDIUM_SIZE> axis{};
        for (int z = 0; z < MEDIUM_SIZE; ++z) {
            axis[z] = frame.slice[static_cast<std::size_t>(z) * MEDIUM_SIZE + MEDIUM_CENTER];
        }
        if (frame.level != nullptr) {
            if (!levels_.ok()) {
                return false;
            }
            const hsize_t level = levelFrames_.size();
            const std::int32_t levelNumber = frame.frame;
            if (!appendRow(levels_, H5T_NATIVE_FLOAT, frame.level, level, SIZE, 4) ||
                !appendRow(levelFrame_, H5T_NATIVE_INT32, &levelNumber, level, 1, 1)) {
                return false;
            }
        }
        // The frame's number last: a reader that follows the file counts the rows by it.
        if (!appendRow(slices_, H5T_NATIVE_FLOAT, frame.slice, row, SIZE, 3) ||
            !appendRow(axis_, H5T_NATIVE_FLOAT, axis.data(), row, SIZE, 2) ||
            !appendRow(direction_, H5T_NATIVE_INT8, &direction, row, 1, 1) ||
            !appendRow(source_, H5T_NATIVE_UINT8, &source, row, 1, 1) ||
            !appendRow(frame_, H5T_NATIVE_INT32, &number, row, 1, 1)) {
            return false;
        }
        return H5Fflush(file_.get(), H5F_SCOPE_LOCAL) >= 0;
    }

    // Whether the frame (or bytes more) and the file's closing leave the file below the
    // largest size it may have: a file cut short by a file-size limit could not be closed, so
    // a frame that would take it there is not begun.
    bool fits(const WrittenFrame& frame) const
    {
        return fits(FRAME_BYTES + (frame.level != nullptr ? sizeof(Field) : 0));
    }

    bool fits(std::uint64_t bytes) const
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

    // After a failed frame: the datasets shrink back to the frames completed. Answers false
    // when a dataset could not shrink.
    bool trimToCompleted()
    {
        bool trimmed = true;
        const hsize_t rows = frames_.size();
        const hsize_t levels = levelFrames_.size();
        for (const Handle* set :
             {&slices_, &axis_, &frame_, &direction_, &source_, &levels_, &levelFrame_}) {
            if (set->ok()) {
                const std::array<hsize_t, 4> extent{
                    set == &levels_ || set == &levelFrame_ ? levels : rows, SIZE, SIZE, SIZE};
                trimmed = H5Dset_extent(set->get(), extent.data()) >= 0 && trimmed;
            }
        }
        trimmed = probes_.keepThrough(frames_.empty() ? -1 : frames_.back()) && trimmed;
        forgetLibraryFailure();
        return trimmed;
    }

    // Closes every handle; answers false when the file did not close whole.
    bool closeAll()
    {
        bool closed = true;
        for (Handle* handle : {&slices_, &axis_, &frame_, &direction_, &source_, &z_, &y_, &x_,
                               &levels_, &levelFrame_}) {
            closed = handle->reset() && closed;
        }
        closed = probes_.close() && closed;
        return file_.reset() && closed;
    }

    // Closes the file, writes its description, and puts both under their names.
    std::string commit()
    {
        // The room kept goes first: the close may need it when the disk has filled meanwhile.
        freeReserve();
        if (!closeAll()) {
            const std::string error = "cannot write " + path_ + ": " + libraryReason();
            discard();
            return error;
        }
        const std::string xdmfPath = xdmfNameFor(path_);
        if (std::string error = writeDescription(xdmfTemporary_, dataXdmf(dataName_, frames_));
            !error.empty()) {
            discard();
            return "cannot write " + xdmfPath + ": " + error;
        }
        const std::string levelsPath = levelsXdmfNameFor(path_);
        if (!levelsXdmfTemporary_.empty()) {
            if (std::string error =
                    writeDescription(levelsXdmfTemporary_, levelsXdmf(dataName_, levelFrames_));
                !error.empty()) {
                discard();
                return "cannot write " + levelsPath + ": " + error;
            }
        }
        // The last run's description goes before the new data takes its name, so that a
        // failure between the two renames leaves the data without a description, never beside
        // one of other frames.
        for (const auto& [target, path] :
             {std::pair{&xdmfTarget_, &xdmfPath}, std::pair{&levelsXdmfTarget_, &levelsPath}}) {
            if (unlink(target->c_str()) != 0 && errno != ENOENT) {
                const std::string error = "cannot write " + *path + ": " + std::strerror(errno);
                discard();
                return error;
            }
        }
        if (const int error = commitTemporary(temporary_, target_); error != 0) {
            temporary_.clear();
            discard();
            return "cannot write " + path_ + ": " + std::strerror(error);
        }
        temporary_.clear();
        if (const int error = commitTemporary(xdmfTemporary_, xdmfTarget_); error != 0) {
            xdmfTemporary_.clear();
            return "cannot write " + xdmfPath + ": " + std::strerror(error) + " (" + path_ +
                   " was written without it)";
        }
        xdmfTemporary_.clear();
        if (!levelsXdmfTemporary_.empty()) {
            if (const int error = commitTemporary(levelsXdmfTemporary_, levelsXdmfTarget_);
                error != 0) {
                levelsXdmfTemporary_.clear();
                return "cannot write " + levelsPath + ": " + std::strerror(error);
            }
            levelsXdmfTemporary_.clear();
        }
        return {};
    }

    // Writes text into the description's temporary file; answers the system's reason when
    // that failed.
    static std::string writeDescription(const std::string& temporary, const std::string& text)
    {
        const int fd = open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        const bool written = fd >= 0 && writeAll(fd, text.data(), text.size());
        const int writeError = errno;
        if (fd >= 0 && close(fd) != 0 && written) {
            return std::strerror(errno);
        }
        return written ? std::string() : std::strerror(writeError);
    }

    void freeReserve()
    {
        if (!reserve_.empty()) {
            removeTemporary(reserve_);
            reserve_.clear();
        }
    }

    // Nothing of this output stays.
    void discard()
    {
        freeReserve();
        closeAll();
        forgetLibraryFailure();
        for (std::string* path : {&temporary_, &xdmfTemporary_, &levelsXdmfTemporary_, &reserve_}) {
            if (!path->empty()) {
                removeTemporary(*path);
                path->clear();
            }
        }
        // A folder made for a run that kept nothing goes again.
        if (folderCreated_) {
            rmdir(folder_.c_str());
            folderCreated_ = false;
        }
    }

    const RecordOptions& options_;
    std::string path_;
    std::string target_;
    std::string xdmfTarget_;
    std::string temporary_;
    std::string xdmfTemporary_;
    std::string levelsXdmfTarget_;  // the whole levels' description, with --volume
    std::string levelsXdmfTemporary_;
    std::string reserve_;
    std::string dataName_;
    std::string folder_;  // the data file's folder, when its name has one
    bool folderCreated_ = false;
    Handle file_;
    Handle slices_;
    Handle axis_;
    Handle frame_;
    Handle direction_;
    Handle source_;
    Handle z_;
    Handle y_;
    Handle x_;
    Handle levels_;
    Handle levelFrame_;
    ProbeDataset probes_;
    std::uint64_t largest_ = UINT64_MAX;  // the largest size the data file may have
    std::vector<int> frames_;             // the frames completed, in order
    std::vector<int> levelFrames_;        // those of them with a whole level
    std::string keptError_;
};

}  // namespace

std::unique_ptr<FrameOutput> makeDataOutput(const RecordOptions& options)
{
    if (options.dataFile.empty()) {
        return nullptr;
    }
    return std::make_unique<DataOutput>(options);
}
