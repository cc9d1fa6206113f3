// The off-screen surface against the window, and pixel writes and clearing on it.
#include "view/surface.h"
#include "tests/frame_support.h"
#include "tests/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The same bytes for the same drawing calls: size, depth, pitch and every field of the format
// that blits, fills and colour mapping read. The window comes from the dummy video driver.
TEST(FrameSurface, HasTheWindowsLayout)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Surface* window = openWindow();
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Surface* frame = createFrameSurface();
    ASSERT_NE(frame, nullptr) << SDL_GetError();
    EXPECT_EQ(frame->w, window->w);
    EXPECT_EQ(frame->h, window->h);
    // Rows must be the same number of bytes apart, because code that writes pixels finds a row by
    // multiplying y by the pitch.
    EXPECT_EQ(frame->pitch, window->pitch);
    const SDL_PixelFormat& a = *frame->format;
    const SDL_PixelFormat& b = *window->format;
    EXPECT_EQ(a.BitsPerPixel, b.BitsPerPixel);
    EXPECT_EQ(a.BytesPerPixel, b.BytesPerPixel);
    EXPECT_EQ(a.Rmask, b.Rmask);
    EXPECT_EQ(a.Gmask, b.Gmask);
    EXPECT_EQ(a.Bmask, b.Bmask);
    EXPECT_EQ(a.Amask, b.Amask);
    EXPECT_EQ(a.Rshift, b.Rshift);
    EXPECT_EQ(a.Gshift, b.Gshift);
    EXPECT_EQ(a.Bshift, b.Bshift);
    EXPECT_EQ(a.Rloss, b.Rloss);
    EXPECT_EQ(a.Gloss, b.Gloss);
    EXPECT_EQ(a.Bloss, b.Bloss);
    EXPECT_EQ(a.colorkey, b.colorkey);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(SDL_MUSTLOCK(frame), SDL_MUSTLOCK(window));
    // Only the frame is freed by hand. The window's surface belongs to SDL and goes with SDL_Quit,
    // so a and b must not be read after that.
    SDL_FreeSurface(frame);
    SDL_Quit();
}

TEST_F(Surface24, PutPixelWritesExactlyThreeBytesAndNothingOutside)
{
    const std::size_t bytes = static_cast<std::size_t>(surface->pitch) * surface->h;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    // No byte of the colours written below is 0xAB, so every byte that a write touches shows up as
    // changed.
    std::memset(pixels, 0xAB, bytes);
    const std::vector<std::uint8_t> before(pixels, pixels + bytes);
    // Unchecked, {624, 0} would give byte offset 3 * 624 = 1872, still inside the buffer, where
    // the memcmp sees it; {-1, 0} would land three bytes before the buffer.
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
    // Two pixels of three bytes each make six.
    EXPECT_LE(changed, 6u);
    // Byte 3 begins pixel (1, 0), which a four-byte write at (0, 0) would spill into.
    EXPECT_EQ(pixels[3], 0xAB);
    // The last byte of pixel (622, 623), at 3 * 622 + 2 = 1868 in its row; the pixel written
    // starts at 1869.
    EXPECT_EQ(pixels[623 * surface->pitch + 3 * 622 + 2], 0xAB);
}

TEST_F(Surface24, ClearScreenPaintsEverythingBlack)
{
    // Starting from white means that black pixels can only come from clearScreen.
    std::memset(surface->pixels, 0xFF, static_cast<std::size_t>(surface->pitch) * surface->h);
    clearScreen(surface);
    EXPECT_EQ(pixel(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(623, 623), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(300, 200), (Rgb{0, 0, 0}));
}

}  // namespace
