// The recorder's frames as RGB bytes, and its PNG files.
#include "medium/medium.h"
#include "record/frame_pixels.h"
#include "record/png_frames.h"
#include "view/surface.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <omp.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each PNG test a folder of its own and removes it afterwards, also when an ASSERT ends the
// test early. The tests compare the folder's whole content with the names they expect, so stray
// files show up.
class PngFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("png-frame-test-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The iterator promises no order and the names are not sorted, so comparing the result with a
    // list works only while at most one file is expected, as in both tests here.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Every pixel a different colour from its position, so that a swap of channels, rows or
    // columns shows.
    static void pattern(int x, int y, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b)
    {
        r = static_cast<std::uint8_t>(x);
        g = static_cast<std::uint8_t>(y);
        // Red and green keep only the low 8 bits of x and y. Blue holds what they lose: x / 256 in
        // bits 6 and 7, y / 256 in bits 4 and 5. Pixel (300, 600) gives red 44, green 88 and blue
        // 64 + 32 + 4 = 100. Up to 623 blue is at most 128 + 32 + 15 = 175, so it does not wrap.
        b = static_cast<std::uint8_t>(x / 256 * 64 + y / 256 * 16 + (x + 3 * y) % 16);
    }

    fs::path folder;
};

// The threads of this process, as the kernel lists them.
int processThreads()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

TEST(FramePixels, EveryThreadChoiceGivesTheBytesOfSdlGetRgb)
{
    SDL_Surface* frame = createFrameSurface();
    ASSERT_NE(frame, nullptr) << SDL_GetError();
    {
        SurfaceLock lock(frame);
        for (int y = 0; y < frame->h; ++y) {
            for (int x = 0; x < frame->w; ++x) {
                putPixel(frame, x, y, SDL_MapRGB(frame->format, x % 251, y % 241, (x ^ y) & 255));
            }
        }
    }
    std::vector<std::uint8_t> want(static_cast<std::size_t>(frame->w) * frame->h * 3);
    {
        SurfaceLock lock(frame);
        for (int y = 0; y < frame->h; ++y) {
            for (int x = 0; x < frame->w; ++x) {
                std::uint8_t* pixel = &want[(static_cast<std::size_t>(y) * frame->w + x) * 3];
                SDL_GetRGB(pixelValue(frame, x, y), frame->format, &pixel[0], &pixel[1], &pixel[2]);
            }
        }
    }
    for (const RgbThreads threads : {RgbThreads::calling, RgbThreads::medium}) {
        // A new, empty vector for each choice: surfaceToRgb has to size it itself, and bytes left
        // by the first choice cannot pass for the second's.
        std::vector<std::uint8_t> rgb;
        surfaceToRgb(frame, rgb, threads);
        EXPECT_TRUE(rgb == want) << "threads " << static_cast<int>(threads);
    }
    SDL_FreeSurface(frame);
}

// The recorder converts on its presenting thread, beside the medium's threads: a parallel
// region there would start a second team of threads that take the medium's cores.
TEST(FramePixels, ConvertingOnTheCallingThreadStartsNoThread)
{
    SDL_Surface* frame = createFrameSurface();
    ASSERT_NE(frame, nullptr) << SDL_GetError();
    int before = 0;
    int after = 0;
    // The presenter takes both counts itself, so it is included in both and cancels out. Its
    // setting of 4 threads does not reach the thread that runs the test.
    std::thread presenter([&] {
        omp_set_num_threads(4);  // a team of 4 if the conversion made one
        before = processThreads();
        std::vector<std::uint8_t> rgb;
        surfaceToRgb(frame, rgb, RgbThreads::calling);
        after = processThreads();
    });
    presenter.join();
    SDL_FreeSurface(frame);
    EXPECT_EQ(after, before);
}

TEST_F(PngFrame, DecodesToThePictureDrawn)
{
    SDL_Surface* frame = createFrameSurface();
    ASSERT_NE(frame, nullptr) << SDL_GetError();
    {
        SurfaceLock lock(frame);
        for (int y = 0; y < frame->h; ++y) {
            for (int x = 0; x < frame->w; ++x) {
                std::uint8_t r, g, b;
                pattern(x, y, r, g, b);
                putPixel(frame, x, y, SDL_MapRGB(frame->format, r, g, b));
            }
        }
    }
    std::vector<std::uint8_t> rgb;
    surfaceToRgb(frame, rgb, RgbThreads::calling);
    // An empty string means success. Frame 12 is padded to five digits in the name, and the list
    // below also shows that no temporary file stays behind.
    EXPECT_EQ(writePngFrame(folder.string(), 12, rgb, frame->w, frame->h), "");
    SDL_FreeSurface(frame);
    ASSERT_EQ(files(), std::vector<std::string>{"frame_00012.png"});

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder / "frame_00012.png").c_str()))
        << image.message;
    EXPECT_EQ(image.width, static_cast<png_uint_32>(MEDIUM_SIZE));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(MEDIUM_SIZE));
    // Checked before the format is overwritten: up to here it describes the file, afterwards the
    // layout libpng is asked to decode into.
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> decoded(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr))
        << image.message;
    long wrong = 0;
    for (int y = 0; y < MEDIUM_SIZE; ++y) {
        for (int x = 0; x < MEDIUM_SIZE; ++x) {
            std::uint8_t r, g, b;
            pattern(x, y, r, g, b);
            const std::uint8_t* p = &decoded[(static_cast<std::size_t>(y) * MEDIUM_SIZE + x) * 3];
            wrong += p[0] != r || p[1] != g || p[2] != b;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A write that fails part-way (here at a file size limit) leaves neither the frame nor its
// temporary file, and says which frame.
TEST_F(PngFrame, FailedWriteLeavesNothing)
{
    // Noise hardly compresses, so its 1,168,128 bytes cannot shrink below the 65,536 allowed
    // further down and the write must hit the limit.
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(MEDIUM_SIZE) * MEDIUM_SIZE * 3);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        // With an odd multiplier and an odd increment the lowest bit of state merely alternates,
        // so the byte comes from the top.
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error, so this comes before the limit drops.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops. The hard limit stays as it was, so the old value can be put back
    // without privileges.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = writePngFrame(folder.string(), 3, noise, MEDIUM_SIZE, MEDIUM_SIZE);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(error.find("frame_00003.png"), std::string::npos) << error;
    EXPECT_EQ(files(), std::vector<std::string>{});
}

}  // namespace
