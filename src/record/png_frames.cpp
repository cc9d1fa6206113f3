// The PNG sequence, and the output that writes it.
#include "record/png_frames.h"

#include "record/frame_output.h"
#include "system/output_files.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

std::string pngFrameName(int frame)
{
    // The number is padded to at least five digits, so frame 12 gives frame_00012.png and frame
    // 123456 gives frame_123456.png. The longest int still fits the 32 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", frame);
    return name;
}

std::string writePngFrame(const std::string& folder, int frame,
                          const std::vector<std::uint8_t>& rgb, int width, int height)
{
    const std::string path = folder + "/" + pngFrameName(frame);
    std::string temporary;
    const int fd = createTemporaryBeside(path, temporary);
    if (fd < 0) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        // The reason is put into words before the clean-up, because close and the removal may
        // change errno.
        const std::string error = "cannot write " + path + ": " + std::strerror(errno);
        // Without a stream nothing else owns fd, so it is closed here; once fdopen succeeds,
        // fclose closes it.
        close(fd);
        removeTemporary(temporary);
        return error;
    }
    // Whatever the encoding throws, the temporary file goes.
    struct Unfinished {
        // A reference, so that setting file to nullptr further down disarms the destructor.
        std::FILE*& file;
        const std::string& temporary;
        ~Unfinished()
        {
            if (file != nullptr) {
                std::fclose(file);
                removeTemporary(temporary);
            }
        }
    } unfinished{file, temporary};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Rows are packed without padding: a width of 4 makes a stride of 12 bytes. rgb must hold at
    // least width * height * 3 bytes, which is not checked here.
    const bool encoded = png_image_write_to_stdio(&image, file, 0, rgb.data(), width * 3, nullptr);
    // Saved at once, since png_image_free and fflush may overwrite errno.
    const int writeError = errno;
    png_image_free(&image);
    const bool flushed = encoded && std::fflush(file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    // From here on the clean-up is explicit; a pointer left set would have Unfinished close the
    // stream a second time.
    file = nullptr;
    if (!encoded || !flushed || !closed) {
        removeTemporary(temporary);
        if (!encoded) {
            // libpng's own message comes first; the saved errno serves only when libpng left none.
            const std::string why =
                image.message[0] != '\0' ? image.message : std::strerror(writeError);
            return "cannot write " + path + ": " + why;
        }
        return "cannot write " + path + ": " + std::strerror(flushed ? errno : flushError);
    }
    if (const int error = commitTemporary(temporary, path); error != 0) {
        return "cannot write " + path + ": " + std::strerror(error);
    }
    return {};
}

namespace {

// --out FOLDER: a PNG file a frame, each complete under its name as soon as it is written, so
// a run that stops keeps the frames before.
class PngOutput : public FrameOutput {
public:
    explicit PngOutput(const std::string& folder) : folder_(folder) {}

    std::string prepare() override { return prepareOutputFolder(folder_, created_); }

    std::string write(const WrittenFrame& frame) override
    {
        // A failed frame returns before the counts change, so kept() never names it.
        if (std::string error =
                writePngFrame(folder_, frame.frame, *frame.rgb, frame.width, frame.height);
            !error.empty()) {
            return error;
        }
        if (written_ == 0) {
            first_ = frame.frame;
        }
        last_ = frame.frame;
        ++written_;
        return {};
    }

    std::string finish() override
    {
        // Nothing is left to commit, as write puts each frame under its final name.
        removeFolderIfEmpty();
        return {};
    }

    void abandon() override { removeFolderIfEmpty(); }

    std::string kept() const override
    {
        return "in " + folder_ + ": " + keptFramesClause(written_, first_, last_);
    }

private:
    // A folder made for a run that wrote nothing goes again.
    void removeFolderIfEmpty()
    {
        // A folder that was there before the run stays, even when empty. rmdir also refuses a
        // folder that holds anything, so files put there by others survive.
        if (created_ && written_ == 0) {
            rmdir(folder_.c_str());
            created_ = false;
        }
    }

    std::string folder_;
    bool created_ = false;
    int written_ = 0;
    int first_ = -1;
    int last_ = -1;
};

}  // namespace

std::unique_ptr<FrameOutput> makePngOutput(const RecordOptions& options)
{
    // makeFrameOutputs leaves out an output that comes back null.
    if (options.outDirectory.empty()) {
        return nullptr;
    }
    return std::make_unique<PngOutput>(options.outDirectory);
}
