// What start-up needs besides the library calls: the caption, the display check, failing clearly.
#pragma once

constexpr const char* WINDOW_CAPTION =
    "3-D Spherical Standing Waves.  624 pixel cubic medium.  June 10, 2011";

// Answers false when no video driver was asked for through SDL_VIDEODRIVER and no X or Wayland
// display is set: the library would otherwise fall back to an invisible window and run unseen.
// With only an X display set it asks the library for X alone, so an unreachable one fails.
bool chooseVideoDriver();

// Asks the library to open the window in the middle of the screen, unless the user's
// environment places it (SDL_VIDEO_CENTERED or SDL_VIDEO_WINDOW_POS): sdl12-compat centres it
// by itself, classic SDL 1.2 would put it in the top-left corner.
void askForCentredWindow();

// True when the library, not asked for any driver, fell back to one that shows nothing
// (offscreen or dummy), as it does when the Wayland display that is set cannot be reached.
// Call after the window has been opened.
bool windowIsInvisible();

// Prints "wave-medium: <what>: <why>" on stderr and ends the process with status 1.
[[noreturn]] void failStartup(const char* what, const char* why);
