// The scale marks, the travelling marker and the five text labels.
#include "view/marks_labels.h"

#include "medium/medium.h"
#include "system/executable_path.h"
#include "view/font_file.h"

#include <SDL_ttf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Opened once by renderLabels and never closed: the label surfaces are all they serve.
TTF_Font* labelFont = nullptr;
TTF_Font* titleFont = nullptr;

bool fail(LabelSet& labels, const std::string& failure, const std::string& reason)
{
    labels.failure = failure;
    labels.reason = reason;
    return false;
}

// Opens both sizes from the first candidate that exists. One that exists but cannot be read or
// is no font is an error of its own, not a reason to try the next.
bool openFonts(LabelSet& labels, const std::vector<std::string>& candidates)
{
    for (const std::string& path : candidates) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            const int error = errno;
            if (error == ENOENT) {
                continue;
            }
            return fail(labels, "cannot open the font " + path, std::strerror(error));
        }
        std::fclose(file);
        labelFont = TTF_OpenFont(path.c_str(), LABEL_POINT_SIZE);
        if (labelFont == nullptr) {
            return fail(labels, "cannot open the font " + path, TTF_GetError());
        }
        titleFont = TTF_OpenFont(path.c_str(), TITLE_POINT_SIZE);
        if (titleFont == nullptr) {
            return fail(labels, "cannot open the font " + path, TTF_GetError());
        }
        return true;
    }
    std::string reason = "not";
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        reason += i == 0 ? " " : i == 1 ? " nor " : " or ";
        if (candidates[i] == FONT_FILE_NAME) {
            reason += "in the working directory";
        } else {
            reason += (i <= 1 ? "at " : "") + candidates[i];
        }
    }
    return fail(labels, std::string("cannot open the font ") + FONT_FILE_NAME, reason);
}

void fillAndBlit(SDL_Surface* screen, SDL_Surface* markSurface, SDL_Color colour, int x)
{
    SDL_FillRect(markSurface, nullptr, SDL_MapRGB(screen->format, colour.r, colour.g, colour.b));
    SDL_Rect at{static_cast<Sint16>(x), static_cast<Sint16>(MARK_TOP), 0, 0};
    SDL_BlitSurface(markSurface, nullptr, screen, &at);
}

}  // namespace

LabelSet renderLabels()
{
    return renderLabels(fontFileCandidates(executablePath()));
}

LabelSet renderLabels(const std::vector<std::string>& fontCandidates)
{
    LabelSet labels;
    if (!openFonts(labels, fontCandidates)) {
        return labels;
    }
    for (int i = 0; i < LABEL_COUNT; ++i) {
        const Label& label = LABELS[i];
        SDL_Surface* surface =
            TTF_RenderText_Blended(label.title ? titleFont : labelFont, label.text, LABEL_COLOUR);
        if (surface == nullptr) {
            fail(labels, "cannot render the label \"" + std::string(label.text) + "\"",
                 TTF_GetError());
            return labels;
        }
        labels.surfaces[i] = surface;
    }
    return labels;
}

SDL_Surface* createMarkSurface()
{
    return SDL_CreateRGBSurface(SDL_HWSURFACE, MARK_WIDTH, MARK_HEIGHT, 24, 0, 0, 0, 0);
}

void drawMarksAndLabels(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                        int frameCounter)
{
    if (markSurface != nullptr) {
        fillAndBlit(screen, markSurface, MARK_COLOUR, MARK_LEFT_X);
        fillAndBlit(screen, markSurface, MARK_COLOUR, MARK_RIGHT_X);
        // The marker starts on the centre column and leaves the window after column 623.
        if (frameCounter < MEDIUM_CENTER) {
            fillAndBlit(screen, markSurface, MARKER_COLOUR, MEDIUM_CENTER + frameCounter);
        }
    }
    for (int i = 0; i < LABEL_COUNT; ++i) {
        if (labels.surfaces[i] != nullptr) {
            SDL_Rect at{static_cast<Sint16>(LABELS[i].x), static_cast<Sint16>(LABELS[i].y), 0, 0};
            SDL_BlitSurface(labels.surfaces[i], nullptr, screen, &at);
        }
    }
}
