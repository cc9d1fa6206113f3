// The user's commands: the input poll and the dispatcher.
#include "app/commands.h"

#include "app/screen_capture.h"
#include "medium/medium.h"

// Turns queued SDL events into one command per call, which the dispatcher then applies to the run
// state, the screen or the fields. Commands queued together are therefore handled over successive
// polls, in order.
Command pollCommand()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN) {
            switch (event.key.keysym.sym) {
            case SDLK_b:
                return Command::save;
            case SDLK_r:
                return Command::reverse;
            case SDLK_ESCAPE:
                return Command::quit;
            default:
                // Leaves only the switch, so the loop goes on to the next event.
                break;
            }
        } else if (event.type == SDL_QUIT) {
            return Command::quit;
        }
    }
    return Command::none;
}

bool handleCommand(Command command, RunState& state, SDL_Surface* screen)
{
    switch (command) {
    case Command::save:
        saveScreenCapture(screen);
        return false;
    case Command::reverse:
        // The fields swap only if the state accepts the command. The update computes next =
        // weighted sum - previous, symmetric in time, so exchanging the two levels makes later
        // steps retrace earlier ones.
        if (takeCommandStage(state, command)) {
            swapFieldRoles();
        }
        return false;
    case Command::quit:
        return true;
    case Command::none:
        break;
    }
    return false;
}
