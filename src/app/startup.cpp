// Start-up helpers: choosing the video driver and failing with one clear line.
#include "app/startup.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool chooseVideoDriver()
{
    if (isSet("SDL_VIDEODRIVER") || isSet("WAYLAND_DISPLAY")) {
        return true;
    }
    if (!isSet("DISPLAY")) {
        return false;
    }
    // Only an X display is set: ask for X alone, so that an unreachable one fails at start-up
    // instead of the library falling back to an invisible window.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
}

bool windowIsInvisible()
{
    char driver[32] = {};
    if (SDL_VideoDriverName(driver, sizeof driver) == nullptr) {
        return false;
    }
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) {
        return false;
    }
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    return requested == nullptr || std::strcmp(requested, driver) != 0;
}

void failStartup(const char* what, const char* why)
{
    std::fprintf(stderr, "wave-medium: %s: %s\n", what, why);
    std::exit(1);
}
