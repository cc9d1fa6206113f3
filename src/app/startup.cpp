// Start-up helpers: choosing the video driver and failing with one clear line.
#include "startup.h"

#include <cstdio>
#include <cstdlib>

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

void failStartup(const char* what, const char* why)
{
    std::fprintf(stderr, "wave-medium: %s: %s\n", what, why);
    std::exit(1);
}
