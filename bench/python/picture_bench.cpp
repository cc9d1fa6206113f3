// A frame's pixels as RGB bytes, the last stage of the Python module's picture() and of the
// recorder's frames: surfaceToRgb (SDL_GetRGB a pixel) beside the same bytes read with the
// surface format's shifts, taken once a frame. The shifts are checked against SDL_GetRGB on
// every 24-bit value first.
//
//   bench/python/picture_bench --benchmark_repetitions=3
#include "record/frame_pixels.h"
#include "view/surface.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The channels of a format whose channels are 8 bits each, as SDL_GetRGB gives them: a byte
// at each mask's shift.
struct ByteChannels {
    int red = 0;
    int green = 0;
    int blue = 0;
};

bool byteChannels(const SDL_PixelFormat* format, ByteChannels& channels)
{
    if (format->palette != nullptr || format->Rloss != 0 || format->Gloss != 0 ||
        format->Bloss != 0 || format->Rmask != 0xFFu << format->Rshift ||
        format->Gmask != 0xFFu << format->Gshift || format->Bmask != 0xFFu << format->Bshift) {
        return false;
    }
    channels = {format->Rshift, format->Gshift, format->Bshift};
    return true;
}

void surfaceToRgbByShifts(SDL_Surface* surface, const ByteChannels& channels, std::uint8_t* rgb)
{
    SurfaceLock lock(surface);
    std::uint8_t* out = rgb;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x, out += 3) {
            const std::uint32_t value = pixelValue(surface, x, y);
            out[0] = static_cast<std::uint8_t>(value >> channels.red);
            out[1] = static_cast<std::uint8_t>(value >> channels.green);
            out[2] = static_cast<std::uint8_t>(value >> channels.blue);
        }
    }
}

// A frame surface whose pixels run through many values (a pattern, so runs repeat nothing).
SDL_Surface* patternedSurface()
{
    SDL_Surface* surface = createFrameSurface();
    if (surface == nullptr) {
        std::fprintf(stderr, "picture_bench: no frame surface: %s\n", SDL_GetError());
        std::exit(1);
    }
    SurfaceLock lock(surface);
    std::uint32_t value = 12345;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            value = value * 1664525u + 1013904223u;
            putPixel(surface, x, y, value >> 8);
        }
    }
    return surface;
}

// Whether the shifts give what SDL_GetRGB gives for every 24-bit value on this format.
bool shiftsMatchGetRgb(const SDL_PixelFormat* format, const ByteChannels& channels)
{
    for (std::uint32_t value = 0; value < (1u << 24); ++value) {
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;
        SDL_GetRGB(value, const_cast<SDL_PixelFormat*>(format), &r, &g, &b);
        if (r != std::uint8_t(value >> channels.red) ||
            g != std::uint8_t(value >> channels.green) ||
            b != std::uint8_t(value >> channels.blue)) {
            return false;
        }
    }
    return true;
}

void benchGetRgb(benchmark::State& state)
{
    SDL_Surface* surface = patternedSurface();
    std::vector<std::uint8_t> rgb;
    for (auto _ : state) {
        surfaceToRgb(surface, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
    SDL_FreeSurface(surface);
}

void benchShifts(benchmark::State& state)
{
    SDL_Surface* surface = patternedSurface();
    ByteChannels channels;
    if (!byteChannels(surface->format, channels) || !shiftsMatchGetRgb(surface->format, channels)) {
        state.SkipWithError("the frame surface's channels are not bytes at the masks' shifts");
        SDL_FreeSurface(surface);
        return;
    }
    std::vector<std::uint8_t> want;
    surfaceToRgb(surface, want);
    std::vector<std::uint8_t> rgb(want.size());
    for (auto _ : state) {
        surfaceToRgbByShifts(surface, channels, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
    }
    if (rgb != want) {
        state.SkipWithError("the shifts gave other bytes than surfaceToRgb");
    }
    SDL_FreeSurface(surface);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RegisterBenchmark("SurfaceToRgb/SDL_GetRGB", benchGetRgb)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SurfaceToRgb/shifts", benchShifts)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
