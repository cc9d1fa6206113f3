// The screen capture: a 24-bit BMP of the window that replaces the old file only whole, through
// a link to the file it leads to, and a failed save that is reported while the run goes on.
#include "app/screen_capture.h"
#include "app/commands.h"
#include "tests/frame_support.h"
#include "tests/surface_fixtures.h"
#include "view/surface.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Capture : public WindowSuite {
protected:
    void SetUp() override
    {
        original = fs::current_path();
        directory = fs::temp_directory_path() / ("capture-test-" + std::to_string(getpid()));
        fs::create_directories(directory);
        fs::current_path(directory);
    }
    void TearDown() override
    {
        fs::current_path(original);
        fs::remove_all(directory);
    }

    static std::vector<char> readFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void paint(Uint8 red, Uint8 green, Uint8 blue)
    {
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, red, green, blue));
        SDL_Rect square{100, 50, 10, 20};
        SDL_FillRect(screen, &square, SDL_MapRGB(screen->format, 1, 2, 3));
    }

    fs::path original;
    fs::path directory;
};

TEST_F(Capture, BSavesTheWindowAs24BitBmpAndReplacesTheOldOne)
{
    paint(200, 100, 50);
    RunState state;
    EXPECT_FALSE(handleCommand(Command::save, state, screen));
    SDL_Surface* saved = SDL_LoadBMP(CAPTURE_FILE_NAME);
    ASSERT_NE(saved, nullptr) << SDL_GetError();
    EXPECT_EQ(saved->w, 624);
    EXPECT_EQ(saved->h, 624);
    EXPECT_EQ(saved->format->BitsPerPixel, 24);
    EXPECT_EQ(pixelColour(saved, 0, 0), (Rgb{200, 100, 50}));
    EXPECT_EQ(pixelColour(saved, 105, 60), (Rgb{1, 2, 3}));
    EXPECT_EQ(pixelColour(saved, 623, 623), (Rgb{200, 100, 50}));
    SDL_FreeSurface(saved);
    EXPECT_EQ(fs::file_size(CAPTURE_FILE_NAME), 54u + 624u * 624u * 3u);

    const std::vector<char> first = readFile(CAPTURE_FILE_NAME);
    paint(7, 8, 9);
    EXPECT_TRUE(saveScreenCapture(screen));
    EXPECT_NE(readFile(CAPTURE_FILE_NAME), first);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        files += entry.is_regular_file();
    }
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

// A capture that is a link: the picture lands in the file the link leads to, made by a rename
// beside it, and the link stays. A link that leads to a folder fails like any other save.
TEST_F(Capture, ALinkStaysAndItsTargetTakesTheSave)
{
    fs::create_directory("shots");
    fs::create_symlink("shots/capture.bmp", CAPTURE_FILE_NAME);
    paint(10, 20, 30);
    EXPECT_TRUE(saveScreenCapture(screen));
    const std::vector<char> first = readFile("shots/capture.bmp");
    EXPECT_EQ(first.size(), 54u + 624u * 624u * 3u);
    paint(40, 50, 60);
    EXPECT_TRUE(saveScreenCapture(screen));
    EXPECT_TRUE(fs::is_symlink(CAPTURE_FILE_NAME));
    EXPECT_EQ(fs::read_symlink(CAPTURE_FILE_NAME), "shots/capture.bmp");
    EXPECT_NE(readFile("shots/capture.bmp"), first);
    EXPECT_EQ(readFile(CAPTURE_FILE_NAME), readFile("shots/capture.bmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator("shots"), fs::directory_iterator()), 1)
        << "no temporary file is left behind";

    fs::remove(CAPTURE_FILE_NAME);
    fs::create_directory_symlink("shots", CAPTURE_FILE_NAME);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveScreenCapture(screen));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "wave-medium: cannot save screen_capture.bmp: it links to a folder (shots)\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("shots"), fs::directory_iterator()), 1);
}

// A working directory that has gone: the save fails with a line on stderr, the run goes on.
TEST_F(Capture, FailedSaveReportsAndCarriesOn)
{
    const fs::path gone = directory / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveScreenCapture(screen));
    RunState state;
    EXPECT_FALSE(handleCommand(Command::save, state, screen));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("cannot save screen_capture.bmp"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2);
}

}  // namespace
