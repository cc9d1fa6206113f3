// The scale marks, the marker, the labels and their font, drawn on an off-screen 24-bit window.
#include "view/marks_labels.h"
#include "system/executable_path.h"
#include "tests/frame_support.h"
#include "view/font_file.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 624;

const Rgb GREY{128, 128, 128};
const Rgb WHITE{255, 255, 255};
const Rgb BLACK{0, 0, 0};

// A 624 x 624 24-bit surface inside a larger buffer: guard rows above and below and spare bytes
// at the end of every row hold a pattern that no drawing may change.
class Window : public ::testing::Test {
protected:
    static constexpr int PITCH = SIZE * 3 + 13;
    static constexpr int GUARD_ROWS = 3;
    static constexpr std::uint8_t GUARD = 0xA5;

    void SetUp() override
    {
        SDL_Surface* plain = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, 0, 0, 0, 0);
        ASSERT_NE(plain, nullptr) << SDL_GetError();
        const SDL_PixelFormat format = *plain->format;
        SDL_FreeSurface(plain);
        buffer.assign(static_cast<std::size_t>(PITCH) * (SIZE + 2 * GUARD_ROWS), GUARD);
        screen = SDL_CreateRGBSurfaceFrom(buffer.data() + GUARD_ROWS * PITCH, SIZE, SIZE, 24, PITCH,
                                          format.Rmask, format.Gmask, format.Bmask, 0);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        mark = createMarkSurface();
        ASSERT_NE(mark, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        SDL_FreeSurface(mark);
        SDL_FreeSurface(screen);
    }

    void fill(Rgb colour)
    {
        SDL_FillRect(screen, nullptr,
                     SDL_MapRGB(screen->format, colour.red, colour.green, colour.blue));
    }

    Rgb pixel(int x, int y) const { return pixelColour(screen, x, y); }

    // Every byte outside the 624 x 624 pixels still holds the guard pattern.
    bool guardIntact() const
    {
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            const std::size_t row = i / PITCH;
            const std::size_t column = i % PITCH;
            const bool inside = row >= GUARD_ROWS && row < GUARD_ROWS + SIZE && column < SIZE * 3;
            if (!inside && buffer[i] != GUARD) {
                return false;
            }
        }
        return true;
    }

    std::vector<std::uint8_t> buffer;
    SDL_Surface* screen = nullptr;
    SDL_Surface* mark = nullptr;
};

// Over whatever lies beneath (here a curve colour everywhere), the marks and the marker replace
// exactly rows 302 ... 321 of their columns; the marker covers a grey mark where they meet.
TEST_F(Window, MarksAndMarkerByFrame)
{
    const Rgb beneath{0, 0, 200};
    struct Case {
        int frame;
        int markerX;  // -1: no marker
    } cases[] = {{0, 312},  {1, 313},  {23, 335}, {24, 336}, {25, 337},  {311, 623}, {312, -1},
                 {313, -1}, {480, -1}, {481, -1}, {576, -1}, {5000, -1}, {0, 312}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        fill(beneath);
        drawMarksAndLabels(screen, mark, LabelSet{}, c.frame);
        for (int x = 0; x < SIZE; ++x) {
            const Rgb inMarkRows = x == c.markerX                          ? WHITE
                                   : x == MARK_LEFT_X || x == MARK_RIGHT_X ? GREY
                                                                           : beneath;
            for (int y = 0; y < SIZE; ++y) {
                const bool markRow = y >= 302 && y <= 321;
                const Rgb want = markRow ? inMarkRows : beneath;
                if (pixel(x, y) != want) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                    x = SIZE;
                    break;
                }
            }
        }
        EXPECT_TRUE(guardIntact());
    }
}

SDL_Surface* block(int w, int h, Rgb colour, Uint8 alpha)
{
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00,
                                                0x000000FF, 0xFF000000);
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGBA(surface->format, colour.red, colour.green, colour.blue, alpha));
    return surface;
}

// Labels go on top of marks and marker, in their own order, show what lies beneath where they
// are transparent, and are cut at the right and bottom edges. Missing labels are skipped.
TEST_F(Window, LabelsLieOnTopAndAreCutAtTheEdges)
{
    const Rgb second{10, 200, 30}, fourth{200, 20, 40}, fifth{50, 60, 250};
    LabelSet labels;
    labels.surfaces[0] = block(600, 600, WHITE, SDL_ALPHA_TRANSPARENT);
    labels.surfaces[1] = block(310, 290, second, SDL_ALPHA_OPAQUE);  // (10, 20) ... (319, 309)
    labels.surfaces[3] = block(500, 30, fourth, SDL_ALPHA_OPAQUE);   // from (10, 600)
    labels.surfaces[4] = block(400, 100, fifth, SDL_ALPHA_OPAQUE);   // from (470, 600)
    fill(BLACK);
    drawMarksAndLabels(screen, mark, labels, 0);
    for (SDL_Surface* surface : labels.surfaces) {
        SDL_FreeSurface(surface);
    }

    struct Case {
        int x, y;
        Rgb want;
    } cases[] = {
        {288, 309, second}, {288, 310, GREY},   {312, 309, second}, {312, 310, WHITE},
        {10, 20, second},   {319, 20, second},  {320, 20, BLACK},   {9, 20, BLACK},
        {336, 302, GREY},   {336, 321, GREY},   {10, 19, BLACK},    {10, 599, BLACK},
        {10, 600, fourth},  {469, 623, fourth}, {470, 600, fifth},  {509, 610, fifth},
        {623, 600, fifth},  {623, 623, fifth},  {469, 599, BLACK},  {623, 599, BLACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(pixel(c.x, c.y), c.want);
    }
    EXPECT_TRUE(guardIntact());
}

TEST(FontFile, CandidatesAreWorkingDirectoryThenBesideTheExecutableThenItsShare)
{
    struct Case {
        const char* executable;
        std::vector<std::string> want;
    } cases[] = {
        {"/usr/bin/wave-medium",
         {"DoulosSILR.ttf", "/usr/bin/DoulosSILR.ttf", "/usr/share/wave-medium/DoulosSILR.ttf"}},
        {"/opt/wave medium/bin/wave-medium",
         {"DoulosSILR.ttf", "/opt/wave medium/bin/DoulosSILR.ttf",
          "/opt/wave medium/share/wave-medium/DoulosSILR.ttf"}},
        {"/home/user/build/wave-medium-record",
         {"DoulosSILR.ttf", "/home/user/build/DoulosSILR.ttf",
          "/home/user/share/wave-medium/DoulosSILR.ttf"}},
        {"/bin/wave-medium",
         {"DoulosSILR.ttf", "/bin/DoulosSILR.ttf", "/share/wave-medium/DoulosSILR.ttf"}},
        {"/wave-medium",
         {"DoulosSILR.ttf", "/DoulosSILR.ttf", "/share/wave-medium/DoulosSILR.ttf"}},
        {"bin/wave-medium",
         {"DoulosSILR.ttf", "bin/DoulosSILR.ttf", "share/wave-medium/DoulosSILR.ttf"}},
        {"wave-medium", {"DoulosSILR.ttf"}},
        {"", {"DoulosSILR.ttf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(fontFileCandidates(c.executable), c.want);
    }
    const std::filesystem::path self = executablePath();
    EXPECT_TRUE(self.is_absolute()) << self;
    EXPECT_EQ(self.filename(), "marks_labels_test");
}

// The labels rendered from the build's copy of the font, as start-up renders them.
class RenderedLabels : public Window {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(LABEL_FONT_DIRECTORY);
        labels = renderLabels();
        std::filesystem::current_path(before);
    }
    static void TearDownTestSuite()
    {
        for (SDL_Surface* surface : labels.surfaces) {
            SDL_FreeSurface(surface);
        }
        TTF_Quit();
    }

    static LabelSet labels;
};

LabelSet RenderedLabels::labels;

// The coverage of pixel (x, y) of a rendered label: the text colour is blended through it.
int alphaAt(const SDL_Surface* label, int x, int y)
{
    const auto* row = static_cast<const std::uint8_t*>(label->pixels) + y * label->pitch;
    const Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    return static_cast<int>((value & label->format->Amask) >> label->format->Ashift);
}

// Frame 0 over a black slice: each label's white letters are blended through their coverage at
// the label's own position, the picture stays black between them, and nothing besides the marks
// is lit elsewhere. The title is set at 18 points, the rest at 16.
TEST_F(RenderedLabels, FrameZeroShowsTheFiveLabels)
{
    ASSERT_EQ(labels.failure, "") << labels.reason;
    for (SDL_Surface* surface : labels.surfaces) {
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->format->BytesPerPixel, 4);
    }
    for (int i = 2; i < LABEL_COUNT; ++i) {
        EXPECT_EQ(labels.surfaces[i]->h, labels.surfaces[1]->h) << i;
    }
    EXPECT_GT(labels.surfaces[0]->h, labels.surfaces[1]->h) << "the title is the larger";

    fill(BLACK);
    drawMarksAndLabels(screen, mark, labels, 0);
    EXPECT_TRUE(guardIntact());

    std::vector<std::vector<int>> cover(SIZE * SIZE);  // the labels over each window pixel
    for (int i = 0; i < LABEL_COUNT; ++i) {
        for (int y = LABELS[i].y; y < std::min(SIZE, LABELS[i].y + labels.surfaces[i]->h); ++y) {
            for (int x = LABELS[i].x; x < std::min(SIZE, LABELS[i].x + labels.surfaces[i]->w);
                 ++x) {
                cover[y * SIZE + x].push_back(i);
            }
        }
    }
    int inked[LABEL_COUNT] = {};
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            if ((x == MARK_LEFT_X || x == MARK_RIGHT_X || x == 312) && y >= 302 && y <= 321) {
                continue;
            }
            const Rgb p = pixel(x, y);
            const std::vector<int>& under = cover[y * SIZE + x];
            SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
            if (under.empty()) {
                ASSERT_EQ(p, BLACK);
                continue;
            }
            ASSERT_TRUE(p.red == p.green && p.green == p.blue);
            if (under.size() == 1) {
                const int i = under[0];
                const int alpha = alphaAt(labels.surfaces[i], x - LABELS[i].x, y - LABELS[i].y);
                ASSERT_NEAR(p.red, alpha, 2) << "label " << i + 1;
                inked[i] += alpha >= 200;
            }
        }
    }
    for (int i = 0; i < LABEL_COUNT; ++i) {
        EXPECT_GT(inked[i], 20) << "label " << i + 1;
    }
}

// The address starts 154 columns before the right edge; all of its letters must fit.
TEST_F(RenderedLabels, AddressFitsBeforeTheRightEdge)
{
    const SDL_Surface* address = labels.surfaces[LABEL_COUNT - 1];
    ASSERT_NE(address, nullptr);
    int lastInked = -1;
    for (int y = 0; y < address->h; ++y) {
        for (int x = 0; x < address->w; ++x) {
            if (alphaAt(address, x, y) != 0) {
                lastInked = std::max(lastInked, x);
            }
        }
    }
    EXPECT_GT(lastInked, 0);
    EXPECT_LT(LABELS[LABEL_COUNT - 1].x + lastInked, SIZE);
}

}  // namespace
