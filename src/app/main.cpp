// wave-medium: start-up, then the frame loop until the user quits.
#include "app/display_loss.h"
#include "app/frame_loop.h"
#include "app/kernel_choice.h"
#include "app/memory_check.h"
#include "app/startup.h"
#include "medium/medium.h"
#include "medium/parallel_step.h"
#include "view/marks_labels.h"
#include "view/surface.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int, char**)
{
    // Before anything else: a kernel this processor cannot run ends the run before the window.
    if (const std::string error = useRequestedStencilKernel(); !error.empty()) {
        std::fprintf(stderr, "wave-medium: %s\n", error.c_str());
        return 1;
    }
    exitWhenShortOfMemory(
        "wave-medium", windowNeeds(stepThreadCount(), hardwareThreadCount(), threadStackBytes()));
    if (TTF_Init() != 0) {
        failStartup("cannot start the text library", TTF_GetError());
    }
    if (!chooseVideoDriver()) {
        failStartup("cannot open the window", "no display");
    }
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
    static SDL_Surface* const markSurface = createMarkSurface();
    if (markSurface == nullptr) {
        failStartup("cannot create the mark surface", SDL_GetError());
    }
    SDL_WM_SetCaption(WINDOW_CAPTION, nullptr);
    initMedium();
    static const LabelSet labels = renderLabels();
    if (!labels.failure.empty()) {
        failStartup(labels.failure.c_str(), labels.reason.c_str());
    }
    runFrameLoop(screen, markSurface, labels);
    return 0;
}
