// Preloaded into the real program by the recorder's tests, under the dummy video driver: counts
// the frames it presents, presses scripted keys during chosen frames, and keeps every screen
// capture under the number of the frame it shows.
//
// SCRIPTED_KEYS    "0:b,2:r,3:b,5:escape": a key pressed during each of those frames.
// SCRIPTED_CAPTURES a folder: the capture that b saves in frame N is moved to
//                   capture_NNNNN.bmp there when the next frame is presented. Without it the
//                   captures stay where the program saves them.
#include <SDL.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

struct Script {
    std::map<int, SDLKey> keys;
    std::string captures;
    int frame = -1;        // the frame presented last
    bool pressed = false;  // this frame's key has been handed out
    int pendingCapture = -1;
};

Script& script()
{
    static Script loaded = [] {
        Script s;
        if (const char* folder = std::getenv("SCRIPTED_CAPTURES")) {
            s.captures = folder;
        }
        const char* text = std::getenv("SCRIPTED_KEYS");
        std::string keys = text != nullptr ? text : "";
        std::size_t begin = 0;
        while (begin < keys.size()) {
            std::size_t end = keys.find(',', begin);
            if (end == std::string::npos) {
                end = keys.size();
            }
            const std::string item = keys.substr(begin, end - begin);
            const std::size_t colon = item.find(':');
            const std::string name = colon == std::string::npos ? "" : item.substr(colon + 1);
            const SDLKey sym = name == "b"        ? SDLK_b
                               : name == "r"      ? SDLK_r
                               : name == "escape" ? SDLK_ESCAPE
                                                  : SDLK_UNKNOWN;
            if (sym == SDLK_UNKNOWN) {
                std::fprintf(stderr, "scripted_input_shim: bad key '%s'\n", item.c_str());
                std::abort();
            }
            s.keys[std::atoi(item.c_str())] = sym;
            begin = end + 1;
        }
        return s;
    }();
    return loaded;
}

template <typename Function>
Function real(const char* name)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "scripted_input_shim: no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(symbol);
}

}  // namespace

extern "C" int SDL_Flip(SDL_Surface* screen)
{
    static const auto flip = real<int (*)(SDL_Surface*)>("SDL_Flip");
    Script& s = script();
    if (s.pendingCapture >= 0) {
        char name[64];
        std::snprintf(name, sizeof name, "/capture_%05d.bmp", s.pendingCapture);
        if (std::rename("screen_capture.bmp", (s.captures + name).c_str()) != 0) {
            std::perror("scripted_input_shim: cannot keep the capture");
            std::abort();
        }
        s.pendingCapture = -1;
    }
    ++s.frame;
    s.pressed = false;
    return flip(screen);
}

extern "C" int SDL_PollEvent(SDL_Event* event)
{
    static const auto poll = real<int (*)(SDL_Event*)>("SDL_PollEvent");
    Script& s = script();
    const auto key = s.keys.find(s.frame);
    if (event != nullptr && !s.pressed && key != s.keys.end()) {
        s.pressed = true;
        std::memset(event, 0, sizeof *event);
        event->type = SDL_KEYDOWN;
        event->key.type = SDL_KEYDOWN;
        event->key.state = SDL_PRESSED;
        event->key.keysym.sym = key->second;
        if (key->second == SDLK_b && !s.captures.empty()) {
            s.pendingCapture = s.frame;
        }
        return 1;
    }
    return poll(event);
}
