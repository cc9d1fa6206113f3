// The output that writes the data file through Debian's libhdf5, and its XDMF description.
#include "record/data_file.h"

#include "medium/medium.h"
#include "record/data_layout.h"
#include "record/frame_output.h"
#include "record/hdf5_calls.h"
#include "system/output_files.h"

#include <hdf5.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// Room kept on the data file's disk while the run goes: when the disk fills, this file goes
// first, so that the data file can still be closed with every frame completed before.
constexpr std::size_t RESERVE_BYTES = 1024 * 1024;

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
        layout_.close();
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
        if (std::string error = layout_.create(temporary_, options_); !error.empty()) {
            return "cannot write " + path_ + ": " + error;
        }
        return {};
    }

    std::string write(const WrittenFrame& frame) override
    {
        quietLibrary();
        if (frame.slice.empty()) {
            return "cannot write " + path_ + ": frame " + std::to_string(frame.frame) +
                   " came without its cells";
        }
        if (!layout_.fits(frame)) {
            return "cannot write " + path_ + ": " + std::strerror(EFBIG);
        }
        if (!layout_.append(frame)) {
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
        if (!layout_.fitsProbeRow()) {
            return "cannot write " + path_ + ": " + std::strerror(EFBIG);
        }
        if (!layout_.appendProbes(frame, values)) {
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
        if (!layout_.keepProbesThrough(frames_.back())) {
            const std::string error = "cannot write " + path_ + ": " + libraryReason();
            discard();
            return error;
        }
        return commit();
    }

    void abandon() override
    {
        quietLibrary();
        if (frames_.empty() || !layout_.open()) {
            discard();
            return;
        }
        // The disk may be full: the reserve goes, then the frame that failed, if any, so that
        // the file holds the frames completed before, whole.
        freeReserve();
        if (!layout_.trimToCompleted()) {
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

    // Closes the file, writes its description, and puts both under their names.
    std::string commit()
    {
        // The room kept goes first: the close may need it when the disk has filled meanwhile.
        freeReserve();
        if (!layout_.close()) {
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
        layout_.close();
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
    DataLayout layout_;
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
