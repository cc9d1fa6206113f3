// wave-medium: start-up, then the frame loop until the user quits.
#include "app/display_loss.h"
#include "app/frame_loop.h"
#include "app/frame_start.h"
#include "app/memory_check.h"
#include "app/requested_kernel.h"
#include "app/startup.h"
#include "app/usage.h"
#include "medium/medium.h"
#include "medium/parallel_step.h"
#include "view/surface.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

int main(int argc, char** argv)
{
    // Help and version answer before anything else: no display, font, memory or medium.
    switch (usageRequest(argc, argv)) {
    case UsageRequest::help:
        std::fputs(windowUsage().c_str(), stdout);
        return 0;
    case UsageRequest::version:
        std::fputs(windowVersion().c_str(), stdout);
        return 0;
    case UsageRequest::none:
        break;
    }
    // Then: a kernel this processor cannot run ends the run before the window.
    if (const std::string error = useRequestedStencilKernel(); !error.empty()) {
        std::fprintf(stderr, "wave-medium: %s\n", error.c_str());
        return 1;
    }
    exitWhenShortOfMemory(
        "wave-medium", windowNeeds(stepThreadCount(), hardwareThreadCount(), threadStackBytes()));
    if (const std::optional<StartFailure> failure = startTextLibrary()) {
        failStartup(failure->what.c_str(), failure->why.c_str());
    }
    if (!chooseVideoDriver()) {
        failStartup("cannot open the window", "no display");
    }
    askForCentredWindow();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        failStartup("cannot start the video subsystem", SDL_GetError());
    }
    std::atexit(SDL_Quit);
    // The surfaces and the labels live as long as the process and are never released; held in
    // static storage they stay reachable until exit, whichever way start-up or the loop ends.
    static SDL_Surface* const screen = openWindow();
    if (screen == nullptr) {
        failStartup("cannot open the window", SDL_GetError());
    }
    if (windowIsInvisible()) {
        failStartup("cannot open the window", "no display");
    }
    exitOnDisplayLoss();
    // The mark surface, the caption, the medium's start values, then the labels, which open the
    // font: a missing font is reported once the window is up and captioned.
    static FrameArt art;
    if (const std::optional<StartFailure> failure = makeMarkSurface(art)) {
        failStartup(failure->what.c_str(), failure->why.c_str());
    }
    SDL_WM_SetCaption(WINDOW_CAPTION, nullptr);
    initMedium();
    if (const std::optional<StartFailure> failure = makeLabels(art)) {
        failStartup(failure->what.c_str(), failure->why.c_str());
    }
    runFrameLoop(screen, art.markSurface, art.labels);
    return 0;
}
