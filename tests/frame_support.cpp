// What the tests and the benchmark share about frames.
#include "tests/frame_support.h"

#include "app/frame_start.h"
#include "medium/medium.h"
#include "view/surface.h"

#include <cstdlib>
#include <optional>

// Goes from the video subsystem to the window and then to the art, and the first step that fails
// ends the call with its own message. Nothing opened by then is released here: it stays in the
// struct for the caller.
std::string openFrameSurfaces(FrameSurfaces& surfaces, Labels labels)
{
    // The final 0 keeps a driver already named in the environment; SDL reads the variable during
    // SDL_Init, so this must come first.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return std::string("cannot start the video subsystem: ") + SDL_GetError();
    }
    surfaces.screen = openWindow();
    if (surfaces.screen == nullptr) {
        return std::string("cannot open the window: ") + SDL_GetError();
    }
    if (labels == Labels::none) {
        surfaces.markSurface = createMarkSurface();
        if (surfaces.markSurface == nullptr) {
            return std::string("cannot create the mark surface: ") + SDL_GetError();
        }
        return {};
    }
    std::optional<StartFailure> failure = startTextLibrary();
    FrameArt art;
    if (!failure) {
        failure = makeFrameArt(art);
    }
    // Handed over before the failure is looked at, so whatever the art holds reaches the caller
    // either way.
    surfaces.markSurface = art.markSurface;
    surfaces.labels = art.labels;
    if (failure) {
        return failure->what + ": " + failure->why;
    }
    return {};
}

Rgb pixelColour(const SDL_Surface* surface, int x, int y)
{
    Rgb rgb{};
    SDL_GetRGB(pixelValue(surface, x, y), surface->format, &rgb.red, &rgb.green, &rgb.blue);
    return rgb;
}
