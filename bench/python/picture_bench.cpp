// A frame's pixels as RGB bytes, the last stage of the Python module's picture() and of the
// recorder's frames: surfaceToRgb (each channel read with its mask and shift, on all threads)
// beside SDL_GetRGB a pixel on one thread, the way it was done before. surfaceToRgb is checked
// against SDL_GetRGB on the frame, and its masks on every 24-bit value, first.
//
//   build/bench/picture_bench --benchmark_repetitions=3
#include "record/frame_pixels.h"
#include "view/surface.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// SDL_GetRGB for every pixel, on this thread: the conversion before surfaceToRgb read the masks.
void surfaceToRgbByGetRgb(SDL_Surface* surface, std::uint8_t* rgb)
{
    SurfaceLock lock(surface);
    std::uint8_t* out = rgb;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x, out += 3) {
            SDL_GetRGB(pixelValue(surface, x, y), surface->format, &out[0], &out[1], &out[2]);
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

// Whether a channel's mask and shift give what SDL_GetRGB gives, for every 24-bit value.
bool masksMatchGetRgb(const SDL_PixelFormat* format)
{
    for (std::uint32_t value = 0; value < (1u << 24); ++value) {
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;
        SDL_GetRGB(value, const_cast<SDL_PixelFormat*>(format), &r, &g, &b);
        if (r != std::uint8_t((value & format->Rmask) >> format->Rshift) ||
            g != std::uint8_t((value & format->Gmask) >> format->Gshift) ||
            b != std::uint8_t((value & format->Bmask) >> format->Bshift)) {
            return false;
        }
    }
    return true;
}

void benchGetRgb(benchmark::State& state)
{
    SDL_Surface* surface = patternedSurface();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(surface->w) * surface->h * 3);
    for (auto _ : state) {
        surfaceToRgbByGetRgb(surface, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
    }
    SDL_FreeSurface(surface);
}

void benchMasks(benchmark::State& state)
{
    SDL_Surface* surface = patternedSurface();
    std::vector<std::uint8_t> want(static_cast<std::size_t>(surface->w) * surface->h * 3);
    surfaceToRgbByGetRgb(surface, want.data());
    std::vector<std::uint8_t> rgb;
    surfaceToRgb(surface, rgb, RgbThreads::medium);
    if (rgb != want || !masksMatchGetRgb(surface->format)) {
        state.SkipWithError("surfaceToRgb gave other bytes than SDL_GetRGB");
        SDL_FreeSurface(surface);
        return;
    }
    for (auto _ : state) {
        surfaceToRgb(surface, rgb, RgbThreads::medium);
        benchmark::DoNotOptimize(rgb.data());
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
    benchmark::RegisterBenchmark("SurfaceToRgb/masks", benchMasks)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
