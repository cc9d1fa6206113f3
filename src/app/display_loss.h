// Ending the run at once when the X display goes away under it.
#pragma once

// From now on, losing the connection to the X display (the server ends, or the client is killed
// off it) prints one line on stderr and ends the process with status 1. The X library's own
// handler calls exit(), and the exit handler SDL_Quit then waits forever on the dead connection.
void exitOnDisplayLoss();
