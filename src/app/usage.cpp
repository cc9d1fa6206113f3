// The window program's help and version texts, answered before start-up touches the display,
// the font or the memory.
#include "app/usage.h"

#include <cstring>

// Answers the window program's help and version requests as plain strings, leaving the printing to
// the caller. The arguments are scanned from left to right and the first one known decides, so
// "--version -h" gives version; an argument that matches none is passed over.
UsageRequest usageRequest(int argc, const char* const* argv)
{
    // Starts at 1 because argv[0] holds the program's name by convention; with no arguments the
    // loop does not run.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return UsageRequest::help;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return UsageRequest::version;
        }
    }
    return UsageRequest::none;
}

std::string windowUsage()
{
    // The compiler joins these literals into one string. The capture's file name and the medium's
    // size are spelled out here, so a change to either must be repeated in this text.
    return "Usage: wave-medium [--help | --version]\n"
           "\n"
           "Steps a cube of 624 x 624 x 624 cells once a frame and shows its cross-section in a\n"
           "624 x 624 window: a spherical source at the centre builds standing waves, which\n"
           "reflect from the walls; at frame 576 time reverses and the waves run back in.\n"
           "The medium takes 1.94 GB of memory. Other arguments are ignored.\n"
           "\n"
           "Keys:\n"
           "  b       save the window as screen_capture.bmp in the working directory\n"
           "  r       reverse the direction of time (from frame 529 on)\n"
           "  Escape  quit (closing the window quits too)\n"
           "\n"
           "Environment:\n"
           "  DISPLAY, WAYLAND_DISPLAY  the display to open the window on\n"
           "  SDL_VIDEODRIVER           the SDL video driver, overriding that choice\n"
           "  OMP_NUM_THREADS           threads that step the medium (default: all)\n"
           "  WAVE_MEDIUM_KERNEL        the time step's kernel: portable, avx2 or avx512\n"
           "                            (default: the widest this processor runs)\n"
           "\n"
           "More in man wave-medium where the program is installed; in a checkout, after\n"
           "scripts/run: man -l build/generated/wave-medium.1. To write frames as pictures or\n"
           "a film without a window: wave-medium-record --help.\n";
}

std::string windowVersion()
{
    // The std::string comes first because + cannot join two plain literals.
    return std::string("wave-medium ") + WAVE_MEDIUM_VERSION + "\n";
}
