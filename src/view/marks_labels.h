// The scale marks, the travelling marker and the five text labels: the last layer of a frame.
#pragma once

#include <SDL.h>

#include <array>
#include <string>
#include <vector>

constexpr int MARK_LEFT_X = 288;   // window column of the left scale mark (312 - 24)
constexpr int MARK_RIGHT_X = 336;  // window column of the right scale mark (312 + 24)
constexpr int MARK_TOP = 302;      // top row of the marks and the marker
constexpr int MARK_WIDTH = 1;      // the mark surface, refilled for each of the three marks
constexpr int MARK_HEIGHT = 20;    // so the marks cover rows 302 ... 321
constexpr SDL_Color MARK_COLOUR = {128, 128, 128, 0};
constexpr SDL_Color MARKER_COLOUR = {255, 255, 255, 0};
constexpr SDL_Color LABEL_COLOUR = {255, 255, 255, 0};
constexpr int TITLE_POINT_SIZE = 18;
constexpr int LABEL_POINT_SIZE = 16;
constexpr int LABEL_COUNT = 5;

struct Label {
    const char* text;
    bool title;  // rendered with the title font, otherwise with the label font
    int x;       // top-left corner in the window
    int y;
};

// The labels in rendering and drawing order. The address is kept short: it starts 154 columns
// before the right edge.
constexpr std::array<Label, LABEL_COUNT> LABELS = {{
    {"The Tarnovel Three-Dimensional Wave Medium.", true, 10, 0},
    {"Creating spherical standing waves.", false, 10, 20},
    {"To save a screen capture, press B.", false, 10, 580},
    {"Blue curve: amplitude. Red curve: impulse.", false, 10, 600},
    {"wave-medium.org", false, 470, 600},
}};

// The five rendered labels, in drawing order. When the font or a label could not be made,
// failure says what failed and reason why, and the surfaces from that label on are null.
struct LabelSet {
    std::array<SDL_Surface*, LABEL_COUNT> surfaces{};
    std::string failure;
    std::string reason;
};

// Opens the font at 16 and then 18 points from the first of fontFileCandidates that exists (the
// working directory's "DoulosSILR.ttf", the copy beside the executable, the installed one under
// share/wave-medium) and renders the five labels once, white on transparent. The text library
// must be initialised. The fonts stay open for the whole process.
LabelSet renderLabels();

// The same from the first of the given font files that exists (the Python module's: its own
// folder's copy, then Debian's font).
LabelSet renderLabels(const std::vector<std::string>& fontCandidates);

// The surface drawMarksAndLabels refills for each mark: MARK_WIDTH x MARK_HEIGHT, 24 bits with
// the library's default masks, as the window has. Null on failure, with the reason in
// SDL_GetError.
SDL_Surface* createMarkSurface();

// Draws the two grey scale marks, the white marker on column 312 + frameCounter while
// frameCounter is below 312, then the labels on top, all clipped to the screen. markSurface is
// refilled for each mark. A missing surface is skipped.
void drawMarksAndLabels(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                        int frameCounter);
