// The choice of the video driver at start-up, from the display variables that are set.
#include "app/startup.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// (SDL_VIDEODRIVER, WAYLAND_DISPLAY, DISPLAY) -> a window can be tried?, SDL_VIDEODRIVER after.
// An empty variable counts as unset; only an X display alone pins the driver to x11.
TEST(ChooseVideoDriver, FromTheDisplayVariables)
{
    struct Case {
        const char* driver;
        const char* wayland;
        const char* display;
        bool want;
        const char* driverAfter;
    } cases[] = {
        {nullptr, nullptr, nullptr, false, nullptr},
        {nullptr, nullptr, "", false, nullptr},
        {"", "", "", false, ""},
        {nullptr, nullptr, ":0", true, "x11"},
        {"", nullptr, ":1", true, "x11"},
        {nullptr, "wayland-0", nullptr, true, nullptr},
        {nullptr, "wayland-0", ":0", true, nullptr},
        {"dummy", nullptr, nullptr, true, "dummy"},
        {"dummy", nullptr, ":0", true, "dummy"},
        {"wayland", "", ":0", true, "wayland"},
    };
    for (const Case& c : cases) {
        const SavedVariable driver("SDL_VIDEODRIVER");
        const SavedVariable wayland("WAYLAND_DISPLAY");
        const SavedVariable display("DISPLAY");
        SCOPED_TRACE(std::string(c.driver ? c.driver : "unset") + ", " +
                     (c.wayland ? c.wayland : "unset") + ", " + (c.display ? c.display : "unset"));
        driver.set(c.driver);
        wayland.set(c.wayland);
        display.set(c.display);
        EXPECT_EQ(chooseVideoDriver(), c.want);
        const char* after = std::getenv("SDL_VIDEODRIVER");
        if (c.driverAfter == nullptr) {
            EXPECT_EQ(after, nullptr);
        } else {
            ASSERT_NE(after, nullptr);
            EXPECT_STREQ(after, c.driverAfter);
        }
    }
}

}  // namespace
