// The input poll against the real event queue, the dispatcher's rules and the screen capture.
#include "commands.h"
#include "frame_loop.h"
#include "medium.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Commands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen = SDL_SetVideoMode(MEDIUM_SIZE, MEDIUM_SIZE, 24, SDL_HWSURFACE);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override
    {
        while (pollCommand() != 0) {
        }
    }

    static void pushKey(Uint8 type, SDLKey sym, SDLMod mod = KMOD_NONE)
    {
        SDL_Event event{};
        event.type = type;
        event.key.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
    static void pushEvent(Uint8 type)
    {
        SDL_Event event{};
        event.type = type;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }

    static SDL_Surface* screen;
};

SDL_Surface* Commands::screen = nullptr;

TEST_F(Commands, EmptyQueueGivesNoCommand)
{
    EXPECT_EQ(pollCommand(), 0);
}

TEST_F(Commands, EventsAheadOfACommandAreLostAndThoseBehindStay)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 10;
    ASSERT_EQ(SDL_PushEvent(&motion), 0);
    pushKey(SDL_KEYUP, SDLK_b);
    pushKey(SDL_KEYDOWN, SDLK_a);
    pushKey(SDL_KEYDOWN, SDLK_b);
    pushKey(SDL_KEYDOWN, SDLK_r);
    EXPECT_EQ(pollCommand(), 'B');
    EXPECT_EQ(pollCommand(), 'R');
    EXPECT_EQ(pollCommand(), 0);
}

TEST_F(Commands, InputTable)
{
    struct Case {
        SDLKey sym;
        SDLMod mod;
        Command want;
    } cases[] = {
        {SDLK_b, KMOD_NONE, 'B'},   {SDLK_b, KMOD_LSHIFT, 'B'},  {SDLK_b, KMOD_CAPS, 'B'},
        {SDLK_b, KMOD_LCTRL, 'B'},  {SDLK_r, KMOD_NONE, 'R'},    {SDLK_r, KMOD_RALT, 'R'},
        {SDLK_ESCAPE, KMOD_NONE, 'X'}, {SDLK_x, KMOD_NONE, 0},   {SDLK_q, KMOD_NONE, 0},
        {SDLK_SPACE, KMOD_NONE, 0}, {SDLK_LSHIFT, KMOD_LSHIFT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sym));
        pushKey(SDL_KEYDOWN, c.sym, c.mod);
        EXPECT_EQ(pollCommand(), c.want);
        pushKey(SDL_KEYUP, c.sym, c.mod);
        EXPECT_EQ(pollCommand(), 0);
    }
    pushEvent(SDL_QUIT);
    EXPECT_EQ(pollCommand(), 'X');
    pushEvent(SDL_ACTIVEEVENT);
    EXPECT_EQ(pollCommand(), 0);
}

// (command, frame) -> roles exchanged?, loop ends? The exchange is seen before the counter stage.
TEST_F(Commands, DispatchTable)
{
    struct Case {
        Command command;
        int frame;
        bool swapped;
        bool ends;
    } cases[] = {
        {0, 600, false, false},   {'R', 0, false, false},   {'R', 528, false, false},
        {'R', 529, true, false},  {'R', 575, true, false},  {'R', 4999, true, false},
        {'R', 5000, true, false}, {'X', 600, false, true},  {'X', 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " at " << c.frame);
        Field* before = currentField;
        EXPECT_EQ(handleCommand(c.command, c.frame, screen), c.ends);
        EXPECT_EQ(currentField != before, c.swapped);
        EXPECT_NE(currentField, otherField);
        currentField = before;
        otherField = before == &firstField ? &secondField : &firstField;
    }
}

// The counter stage after the command: (start, R pressed?) -> counter after, roles exchanged?
TEST_F(Commands, CounterStageAndReverseInterplay)
{
    struct Case {
        int frame;
        bool reverse;
        int after;
        bool swapped;
    } cases[] = {
        {0, false, 1, false},       {528, true, 529, false},  {574, false, 575, false},
        {575, false, 576, true},    {575, true, 576, false},  {576, false, 577, false},
        {576, true, 577, true},     {4999, false, 5000, false}, {5000, false, 5000, false},
        {5000, true, 5000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << (c.reverse ? " with R" : ""));
        Field* before = currentField;
        RunState state;
        state.frameCounter = c.frame;
        EXPECT_FALSE(handleCommand(c.reverse ? 'R' : 0, state.frameCounter, screen));
        advanceFrameCounter(state);
        EXPECT_EQ(state.frameCounter, c.after);
        EXPECT_EQ(currentField != before, c.swapped);
        if (currentField != before) {
            swapFieldRoles();
        }
    }
}

class Capture : public Commands {
protected:
    void SetUp() override
    {
        Commands::SetUp();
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
    EXPECT_FALSE(handleCommand('B', 0, screen));
    SDL_Surface* saved = SDL_LoadBMP(CAPTURE_FILE_NAME);
    ASSERT_NE(saved, nullptr) << SDL_GetError();
    EXPECT_EQ(saved->w, 624);
    EXPECT_EQ(saved->h, 624);
    EXPECT_EQ(saved->format->BitsPerPixel, 24);
    const auto colourAt = [](SDL_Surface* s, int x, int y) {
        const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + 3 * x;
        Uint8 rgb[3];
        SDL_GetRGB(p[0] | (p[1] << 8) | (p[2] << 16), s->format, &rgb[0], &rgb[1], &rgb[2]);
        return std::vector<int>{rgb[0], rgb[1], rgb[2]};
    };
    EXPECT_EQ(colourAt(saved, 0, 0), (std::vector<int>{200, 100, 50}));
    EXPECT_EQ(colourAt(saved, 105, 60), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(colourAt(saved, 623, 623), (std::vector<int>{200, 100, 50}));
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

// A working directory that has gone: the save fails with a line on stderr, the run goes on.
TEST_F(Capture, FailedSaveReportsAndCarriesOn)
{
    const fs::path gone = directory / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveScreenCapture(screen));
    EXPECT_FALSE(handleCommand('B', 0, screen));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("cannot save screen_capture.bmp"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2);
}

}  // namespace
