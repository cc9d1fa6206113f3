// The module's frame surfaces, and the labels' font they are drawn with.
#include "python/frame_surfaces.h"

#include "python/python_error.h"
#include "view/font_file.h"
#include "view/surface.h"

#include <dlfcn.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

FrameSurfaces* frameSurfaces = nullptr;

// The labels' font: the copy in the module's own folder (the build's), then Debian's font, which
// the package depends on. Not the working directory: what a library draws must not depend on
// where its caller happens to stand.
std::vector<std::string> moduleFontCandidates()
{
    std::vector<std::string> candidates;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleFontCandidates), &info) != 0 &&
        info.dli_fname != nullptr) {
        const std::string library = info.dli_fname;
        const std::size_t slash = library.rfind('/');
        if (slash != std::string::npos) {
            candidates.push_back(library.substr(0, slash + 1) + FONT_FILE_NAME);
        }
    }
    candidates.emplace_back(WAVE_SYSTEM_FONT);
    return candidates;
}

}  // namespace

const FrameSurfaces& moduleFrameSurfaces()
{
    if (frameSurfaces != nullptr) {
        return *frameSurfaces;
    }
    auto parts = std::make_unique<FrameSurfaces>();
    if (const std::optional<StartFailure> failure = startTextLibrary()) {
        throwPythonError(PyExc_RuntimeError, failure->what + ": " + failure->why);
    }
    parts->screen = createFrameSurface();
    if (parts->screen == nullptr) {
        throwPythonError(PyExc_RuntimeError,
                         std::string("cannot create the frame surface: ") + SDL_GetError());
    }
    if (const std::optional<StartFailure> failure =
            makeFrameArt(parts->art, moduleFontCandidates())) {
        throwPythonError(PyExc_RuntimeError, failure->what + ": " + failure->why);
    }
    frameSurfaces = parts.release();
    return *frameSurfaces;
}
