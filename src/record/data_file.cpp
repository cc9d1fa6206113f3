// The data file through Debian's libhdf5, its XDMF description, and the output that writes
// both.
#include "record/data_file.h"

#include "medium/kernel_catalogue.h"
#include "medium/medium.h"
#include "medium/source.h"
#include "record/frame_output.h"
#include "record/probe_dataset.h"
#include "system/output_files.h"

#include <hdf5.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr hsize_t SIZE = MEDIUM_SIZE;

// Room kept on the data file's disk while the run goes: when the disk fills, this file goes
// first, so that the data file can still be closed with every frame completed before.
constexpr std::size_t RESERVE_BYTES = 1024 * 1024;

// The frames' own numbers go in chunks of this many, through the library's chunk cache.
constexpr hsize_t SCALAR_CHUNK = 1024;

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

// The reason noted for the last failure, which it then forgets.
std::string libraryReason()
{
    std::string reason = noted.empty() ? "the HDF5 library failed" : noted;
    noted.clear();
    return reason;
}

// The library says nothing on stderr and notes each failure instead, on the calling thread (the
// setting is a thread's own): a failure is said once, in the recorder's line.
void quietLibrary()
{
    H5Eset_auto2(H5E_DEFAULT, noteFailure, nullptr);
    noted.clear();
}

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

Handle space(std::initializer_list<hsize_t> dims, std::initializer_list<hsize_t> maxDims = {})
{
    const std::vector<hsize_t> d(dims);
    const std::vector<hsize_t> m(maxDims);
    return {H5Screate_simple(static_cast<int>(d.size()), d.data(), m.empty() ? nullptr : m.data()),
            H5Sclose};
}

bool writeStringAttribute(hid_t on, const char* name, const std::string& value)
{
    const Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!type.ok() || H5Tset_size(type.get(), std::max<std::size_t>(value.size(), 1)) < 0 ||
        H5Tset_strpad(type.get(), H5T_STR_NULLTERM) < 0) {
        return false;
    }
    const Handle scalar(H5Screate(H5S_SCALAR), H5Sclose);
    const Handle attribute(H5Acreate2(on, name, type.get(), scalar.get(), H5P_DEFAULT, H5P_DEFAULT),
                           H5Aclose);
    return attribute.ok() && H5Awrite(attribute.get(), type.get(), value.c_str()) >= 0;
}

bool writeIntAttribute(hid_t on, const char* name, int value)
{
    const Handle scalar(H5Screate(H5S_SCALAR), H5Sclose);
    const Handle attribute(
        H5Acreate2(on, name, H5T_STD_I32LE, scalar.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    return attribute.ok() && H5Awrite(attribute.get(), H5T_NATIVE_INT, &value) >= 0;
}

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

std::string frameName(const char* prefix, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%05d", prefix, frame);
    return name;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string uniformGrid(const std::string& name, const std::string& dims, const std::string& origin,
                        const std::string& data)
{
    return "      <Grid Name=\"" + name +
           "\" GridType=\"Uniform\">\n"
           "        <Topology TopologyType=\"3DCoRectMesh\" Dimensions=\"" +
           dims +
           "\"/>\n"
           "        <Geometry GeometryType=\"ORIGIN_DXDYDZ\">\n"
           "          <DataItem Dimensions=\"3\" Format=\"XML\">" +
           origin +
           "</DataItem>\n"
           "          <DataItem Dimensions=\"3\" Format=\"XML\">1 1 1</DataItem>\n"
           "        </Geometry>\n"
           "        <Attribute Name=\"" +
           name +
           "\" AttributeType=\"Scalar\" Center=\"Node\">\n"
           "          <DataItem Dimensions=\"" +
           dims + "\" NumberType=\"Float\" Precision=\"4\" Format=\"HDF\">" + data +
           "</DataItem>\n"
           "        </Attribute>\n"
           "      </Grid>\n";
}

// The characters that XML gives a meaning to, written as references.
std::string xmlEscaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string xdmfNameFor(const std::string& dataFile)
{
    constexpr std::string_view SUFFIX = ".h5";
    const bool suffixed =
        dataFile.size() > SUFFIX.size() &&
        std::equal(SUFFIX.begin(), SUFFIX.end(), dataFile.end() - SUFFIX.size(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    return (suffixed ? dataFile.substr(0, dataFile.size() - SUFFIX.size()) : dataFile) + ".xdmf";
}

std::string dataXdmf(const std::string& dataName, const std::vector<int>& frames,
                     const std::vector<int>& levelFrames)
{
    const std::string file = xmlEscaped(dataName);
    const std::string n = std::to_string(MEDIUM_SIZE);
    const std::string centre = std::to_string(MEDIUM_CENTER);
    std::string text =
        "<?xml version=\"1.0\" ?>\n"
        "<Xdmf Version=\"3.0\">\n"
        "  <Domain>\n"
        "    <Grid Name=\"frames\" GridType=\"Collection\" "
        "CollectionType=\"Temporal\">\n";
    for (const int frame : frames) {
        const std::string views = file + ":/frames/" + frameName("frame_", frame);
        text += "    <Grid Name=\"" + frameName("frame ", frame) +
                "\" GridType=\"Collection\" CollectionType=\"Spatial\">\n"
                "      <Time Value=\"" +
                std::to_string(frame) + "\"/>\n";
        // Dimensions and origins run z, y, x: the slice is the plane x = 312, the axis the
        // line y = x = 312.
        text += uniformGrid("slice", n + " " + n + " 1", "0 0 " + std::to_string(DATA_SLICE_COLUMN),
                            views + "/slice");
        text += uniformGrid("axis", n + " 1 1", "0 " + centre + " " + centre, views + "/axis");
        text += "    </Grid>\n";
    }
    text += "    </Grid>\n";
    // The whole levels in a collection of their own, a block that ParaView can render as a
    // volume by itself.
    if (!levelFrames.empty()) {
        text +=
            "    <Grid Name=\"levels\" GridType=\"Collection\" "
            "CollectionType=\"Temporal\">\n";
        for (const int frame : levelFrames) {
            std::string grid = uniformGrid("level", n + " " + n + " " + n, "0 0 0",
                                           file + ":/levels/" + frameName("frame_", frame));
            const std::size_t opened = grid.find(">\n") + 2;
            grid.insert(opened, "        <Time Value=\"" + std::to_string(frame) + "\"/>\n");
            text += grid;
        }
        text += "    </Grid>\n";
    }
    text +=
        "  </Domain>\n"
        "</Xdmf>\n";
    return text;
}

namespace {

// --data FILE.h5 [--volume LIST]: the values of every written frame, appended as each frame
// comes and flushed, so that the file holds each completed frame; the file and its description
// appear under their names once the run ends.
class DataOutput : public FrameOutput {
public:
    explicit DataOutput(const RecordOptions& options) : options_(options), path_(options.dataFile)
    {
    }

    ~DataOutput() override { closeAll(); }

    std::string prepare() override
    {
        quietLibrary();
        struct stat info {};
        const std::string xdmfPath = xdmfNameFor(path_);
        for (const std::string& name : {path_, xdmfPath}) {
            if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                return "cannot write " + name + ": it is a folder";
            }
        }
        // A name that is a link lands where the link leads, and the link stays.
        if (const std::string error = resolveLinks(path_, target_); !error.empty()) {
            return "cannot write " + path_ + ": " + error;
        }
        if (const std::string error = resolveLinks(xdmfPath, xdmfTarget_); !error.empty()) {
            return "cannot write " + xdmfPath + ": " + error;
        }
        if (std::string error = reserve(target_, temporary_); !error.empty()) {
            return "cannot write " + path_ + ": " + error;
        }
        if (std::string error = reserve(xdmfTarget_, xdmfTemporary_); !error.empty()) {
            return "cannot write " + xdmfPath + ": " + error;
        }
        if (std::string error = reserve(target_ + ".reserve", reserve_); !error.empty()) {
            return "cannot write " + path_ + ": " + error;
        }
        if (const int fd = open(reserve_.c_str(), O_WRONLY | O_CLOEXEC); fd >= 0) {
            const std::vector<char> room(RESERVE_BYTES);
            const bool written = writeAll(fd, room.data(), room.size());
            const int error = errno;
            close(fd);
            if (!written) {
                return "cannot write " + path_ + ": " + std::strerror(error);
            }
        }
        // The description lies beside the name given, and names the data file by that name,
        // through any link; where the description's own name is a link elsewhere, by the
        // data file's whole path.
        if (xdmfTarget_ == xdmfPath) {
            dataName_ = path_.substr(folderOf(path_).size());
        } else if (!target_.empty() && target_[0] == '/') {
            dataName_ = target_;
        } else {
            std::string here(PATH_MAX, '\0');
            if (getcwd(here.data(), here.size()) == nullptr) {
                return "cannot write " + xdmfPath + ": " + std::strerror(errno);
            }
            dataName_ = std::string(here.c_str()) + "/" + target_;
        }
        if (std::string error = createFile(); !error.empty()) {
            return "cannot write " + path_ + ": " + error;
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
        unlink(reserve_.c_str());
        reserve_.clear();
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

    std::string createFile()
    {
        // The file format of libhdf5 1.10, whose index of a growing dataset's chunks (an
        // extensible array) can shrink back past a chunk that a full disk kept from being
        // written; h5py and ParaView on Debian 12 read it with the same library.
        const Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
        H5Pset_libver_bounds(access.get(), H5F_LIBVER_V110, H5F_LIBVER_V110);
        file_ = Handle(H5Fcreate(temporary_.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access.get()),
                       H5Fclose);
        if (!file_.ok()) {
            return libraryReason();
        }
        const hid_t f = file_.get();
        const hsize_t grow = H5S_UNLIMITED;
        slices_ = dataset(f, "slices", H5T_IEEE_F32LE, {0, SIZE, SIZE}, {grow, SIZE, SIZE},
                          {1, SIZE, SIZE}, "frame z y");
        axis_ = dataset(f, "axis", H5T_IEEE_F32LE, {0, SIZE}, {grow, SIZE}, {1, SIZE}, "frame z");
        frame_ = dataset(f, "frame", H5T_STD_I32LE, {0}, {grow}, {SCALAR_CHUNK}, "frame");
        direction_ =
            dataset(f, "time_direction", H5T_STD_I8LE, {0}, {grow}, {SCALAR_CHUNK}, "frame");
        source_ = dataset(f, "source_active", H5T_STD_U8LE, {0}, {grow}, {SCALAR_CHUNK}, "frame");
        views_ = Handle(H5Gcreate2(f, "frames", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
        levels_ = Handle(H5Gcreate2(f, "levels", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
        if (!slices_.ok() || !axis_.ok() || !frame_.ok() || !direction_.ok() || !source_.ok() ||
            !views_.ok() || !levels_.ok()) {
            return libraryReason();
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
            H5Fflush(f, H5F_SCOPE_LOCAL) < 0) {
            return libraryReason();
        }
        return {};
    }

    // Grows a dataset of frames by one and writes the new frame's row from values.
    static bool appendRow(const Handle& set, hid_t memoryType, const void* values, hsize_t row,
                          hsize_t width, int rank)
    {
        const std::array<hsize_t, 3> extent{row + 1, width, width};
        if (H5Dset_extent(set.get(), extent.data()) < 0) {
            return false;
        }
        const Handle file(H5Dget_space(set.get()), H5Sclose);
        const std::array<hsize_t, 3> start{row, 0, 0};
        const std::array<hsize_t, 3> count{1, width, width};
        if (!file.ok() || H5Sselect_hyperslab(file.get(), H5S_SELECT_SET, start.data(), nullptr,
                                              count.data(), nullptr) < 0) {
            return false;
        }
        const Handle memory(H5Screate_simple(rank, count.data(), nullptr), H5Sclose);
        return memory.ok() &&
               H5Dwrite(set.get(), memoryType, memory.get(), file.get(), H5P_DEFAULT, values) >= 0;
    }

    // A dataset of its own for one frame's row of a dataset of frames, holding no data: what
    // the description points ParaView at, one per step.
    bool view(hid_t group, const char* name, const char* source, hsize_t row, bool plane)
    {
        const Handle virtualSpace = plane ? space({SIZE, SIZE}) : space({SIZE});
        const Handle sourceSpace = plane ? space({row + 1, SIZE, SIZE}) : space({row + 1, SIZE});
        const std::array<hsize_t, 3> start{row, 0, 0};
        const std::array<hsize_t, 3> count{1, SIZE, SIZE};
        const Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
        if (H5Sselect_hyperslab(sourceSpace.get(), H5S_SELECT_SET, start.data(), nullptr,
                                count.data(), nullptr) < 0 ||
            H5Pset_virtual(properties.get(), virtualSpace.get(), ".", source, sourceSpace.get()) <
                0) {
            return false;
        }
        const Handle set(H5Dcreate2(group, name, H5T_IEEE_F32LE, virtualSpace.get(), H5P_DEFAULT,
                                    properties.get(), H5P_DEFAULT),
                         H5Dclose);
        return set.ok();
    }

    bool append(const WrittenFrame& frame)
    {
        const hsize_t row = frames_.size();
        const std::int32_t number = frame.frame;
        const std::int8_t direction = static_cast<std::int8_t>(frame.timeDirection);
        const std::uint8_t source = frame.drawn.sourceActive ? 1 : 0;
        std::array<float, MEDIUM_SIZE> axis{};
        for (int z = 0; z < MEDIUM_SIZE; ++z) {
            axis[z] = frame.slice[static_cast<std::size_t>(z) * MEDIUM_SIZE + MEDIUM_CENTER];
        }
        if (!appendRow(slices_, H5T_NATIVE_FLOAT, frame.slice, row, SIZE, 3) ||
            !appendRow(axis_, H5T_NATIVE_FLOAT, axis.data(), row, SIZE, 2) ||
            !appendRow(frame_, H5T_NATIVE_INT32, &number, row, 1, 1) ||
            !appendRow(direction_, H5T_NATIVE_INT8, &direction, row, 1, 1) ||
            !appendRow(source_, H5T_NATIVE_UINT8, &source, row, 1, 1)) {
            return false;
        }
        const std::string name = frameName("frame_", frame.frame);
        const Handle group(
            H5Gcreate2(views_.get(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
            H5Gclose);
        if (!group.ok() || !view(group.get(), "slice", "/slices", row, true) ||
            !view(group.get(), "axis", "/axis", row, false)) {
            return false;
        }
        if (frame.level != nullptr) {
            const Handle level = dataset(levels_.get(), name.c_str(), H5T_IEEE_F32LE,
                                         {SIZE, SIZE, SIZE}, {}, {}, "z y x");
            if (!level.ok() || H5Dwrite(level.get(), H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL,
                                        H5P_DEFAULT, frame.level) < 0) {
                return false;
            }
        }
        return H5Fflush(file_.get(), H5F_SCOPE_LOCAL) >= 0;
    }

    // After a failed frame: the datasets shrink back to the frames completed, and what the
    // failed one had made goes. Answers false when a dataset could not shrink.
    bool trimToCompleted()
    {
        bool trimmed = true;
        const hsize_t rows = frames_.size();
        for (const Handle* set : {&slices_, &axis_, &frame_, &direction_, &source_}) {
            const std::array<hsize_t, 3> extent{rows, SIZE, SIZE};
            if (set->ok()) {
                const Handle shape(H5Dget_space(set->get()), H5Sclose);
                const int rank = H5Sget_simple_extent_ndims(shape.get());
                std::array<hsize_t, 3> wanted = extent;
                if (rank == 1) {
                    wanted = {rows, 0, 0};
                }
                trimmed = H5Dset_extent(set->get(), wanted.data()) >= 0 && trimmed;
            }
        }
        trimmed = probes_.keepThrough(frames_.empty() ? -1 : frames_.back()) && trimmed;
        // Names past the last completed frame: the failed frame's views and level.
        for (const Handle* group : {&views_, &levels_}) {
            H5G_info_t info{};
            if (!group->ok() || H5Gget_info(group->get(), &info) < 0) {
                continue;
            }
            for (hsize_t i = info.nlinks; i-- > 0;) {
                char name[64];
                if (H5Lget_name_by_idx(group->get(), ".", H5_INDEX_NAME, H5_ITER_NATIVE, i, name,
                                       sizeof name, H5P_DEFAULT) < 0) {
                    continue;
                }
                const int frame = std::atoi(name + std::strlen("frame_"));
                const bool completed =
                    group == &views_
                        ? std::find(frames_.begin(), frames_.end(), frame) != frames_.end()
                        : std::find(levelFrames_.begin(), levelFrames_.end(), frame) !=
                              levelFrames_.end();
                if (!completed) {
                    H5Ldelete(group->get(), name, H5P_DEFAULT);
                }
            }
        }
        noted.clear();
        return trimmed;
    }

    // Closes every handle; answers false when the file did not close whole.
    bool closeAll()
    {
        bool closed = true;
        for (Handle* handle :
             {&slices_, &axis_, &frame_, &direction_, &source_, &views_, &levels_}) {
            closed = handle->reset() && closed;
        }
        closed = probes_.close() && closed;
        return file_.reset() && closed;
    }

    // Closes the file, writes its description, and puts both under their names.
    std::string commit()
    {
        if (!closeAll()) {
            const std::string error = "cannot write " + path_ + ": " + libraryReason();
            discard();
            return error;
        }
        if (!reserve_.empty()) {
            unlink(reserve_.c_str());
            reserve_.clear();
        }
        const std::string xdmfPath = xdmfNameFor(path_);
        const std::string text = dataXdmf(dataName_, frames_, levelFrames_);
        const int fd = open(xdmfTemporary_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        const bool written = fd >= 0 && writeAll(fd, text.data(), text.size());
        const int writeError = errno;
        if (fd >= 0 && close(fd) != 0 && written) {
            const std::string error = "cannot write " + xdmfPath + ": " + std::strerror(errno);
            discard();
            return error;
        }
        if (!written) {
            discard();
            return "cannot write " + xdmfPath + ": " + std::strerror(writeError);
        }
        if (const int error = commitTemporary(temporary_, target_); error != 0) {
            temporary_.clear();
            discard();
            return "cannot write " + path_ + ": " + std::strerror(error);
        }
        temporary_.clear();
        if (const int error = commitTemporary(xdmfTemporary_, xdmfTarget_); error != 0) {
            xdmfTemporary_.clear();
            return "cannot write " + xdmfPath + ": " + std::strerror(error);
        }
        xdmfTemporary_.clear();
        return {};
    }

    // Nothing of this output stays.
    void discard()
    {
        closeAll();
        noted.clear();
        for (std::string* path : {&temporary_, &xdmfTemporary_, &reserve_}) {
            if (!path->empty()) {
                unlink(path->c_str());
                path->clear();
            }
        }
    }

    const RecordOptions& options_;
    std::string path_;
    std::string target_;
    std::string xdmfTarget_;
    std::string temporary_;
    std::string xdmfTemporary_;
    std::string reserve_;
    std::string dataName_;
    Handle file_;
    Handle slices_;
    Handle axis_;
    Handle frame_;
    Handle direction_;
    Handle source_;
    Handle views_;
    Handle levels_;
    ProbeDataset probes_;
    std::vector<int> frames_;       // the frames completed, in order
    std::vector<int> levelFrames_;  // those of them with a whole level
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
