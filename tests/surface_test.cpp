// Pixel writes and clearing on an off-screen 24-bit surface like the window.
#include "view/surface.h"
#include "tests/frame_support.h"
#include "tests/surface24_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST_F(Surface24, PutPixelWritesExactlyThreeBytesAndNothingOutside)
{
    const std::size_t bytes = static_cast<std::size_t>(surface->pitch) * surface->h;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    std::memset(pixels, 0xAB, bytes);
    const std::vector<std::uint8_t> before(pixels, pixels + bytes);
    const int outside[][2] = {{-1, 0}, {0, -1}, {624, 0}, {0, 624}, {-5, 700}, {100000, 3}};
    for (const auto& position : outside) {
        putPixel(surface, position[0], position[1], 0x123456);
    }
    EXPECT_EQ(std::memcmp(pixels, before.data(), bytes), 0);

    const Uint32 colour = SDL_MapRGB(surface->format, 10, 20, 30);
    putPixel(surface, 623, 623, colour);
    putPixel(surface, 0, 0, colour);
    EXPECT_EQ(pixel(623, 623), (Rgb{10, 20, 30}));
    EXPECT_EQ(pixel(0, 0), (Rgb{10, 20, 30}));
    std::size_t changed = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        changed += pixels[i] != before[i];
    }
    EXPECT_LE(changed, 6u);
    EXPECT_EQ(pixels[3], 0xAB);
    EXPECT_EQ(pixels[623 * surface->pitch + 3 * 622 + 2], 0xAB);
}

TEST_F(Surface24, ClearScreenPaintsEverythingBlack)
{
    std::memset(surface->pixels, 0xFF, static_cast<std::size_t>(surface->pitch) * surface->h);
    clearScreen(surface);
    EXPECT_EQ(pixel(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(623, 623), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(300, 200), (Rgb{0, 0, 0}));
}

}  // namespace
