// Ending the run at once when the X display goes away under it.
#include "app/display_loss.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Nothing is left to save: every capture is already complete on disk, so the exit handlers are
// skipped rather than run against a connection that cannot answer.
int onDisplayLost(Display* display)
{
    std::fprintf(stderr, "wave-medium: lost the connection to the display %s\n",
                 DisplayString(display));
    _exit(1);
}

}  // namespace

void exitOnDisplayLoss()
{
    XSetIOErrorHandler(onDisplayLost);
}
