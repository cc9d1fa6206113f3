// Speed of a frame: the time step on the real medium beside the memory floor and the literal
// update, stepCube on smaller cubes, the drawing stages, presenting, a whole frame, and the
// start-up fill beside a plain first-touch fill; at one thread and at all threads. Every
// benchmark checks what it timed. The ratios that matter are printed at the end.
//
// Run from build/, where the font lies:
//   bench/step_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
// Presenting uses SDL's dummy video driver unless SDL_VIDEODRIVER says otherwise.
#include "frame_loop.h"
#include "marks_labels.h"
#include "medium.h"
#include "profile_curves.h"
#include "slice_view.h"
#include "stencil.h"
#include "stencil_cell.h"
#include "stencil_kernels.h"
#include "surface.h"
#if defined(WAVE_BENCH_PEERS)
#include "peer_bench.h"
#endif

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double INTERIOR_CELLS = double(MEDIUM_SIZE - 2) * (MEDIUM_SIZE - 2) * (MEDIUM_SIZE - 2);
constexpr std::size_t MEDIUM_CELLS = std::size_t(MEDIUM_SIZE) * MEDIUM_SIZE * MEDIUM_SIZE;

int allThreads = 1;  // omp_get_max_threads() at start: OMP_NUM_THREADS, or every hardware thread

// Sets the number of OpenMP threads while it lives.
class Threads {
public:
    explicit Threads(int count) : saved_(omp_get_max_threads()) { omp_set_num_threads(count); }
    ~Threads() { omp_set_num_threads(saved_); }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

private:
    int saved_;
};

float* cellsOf(Field& field)
{
    return &field[0][0][0];
}

bool sameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// ---- The medium in a known state ----

bool mediumReady = false;

// A block around the centre of cells of magnitude 2^60 of both signs, zeros, and values below
// 1: whether the big cells cancel or swallow the small ones depends on the order of the sums,
// so a kernel that adds in another order cannot pass on these cells, nor on what the steps
// make of them.
void prepareMedium()
{
    if (mediumReady) {
        return;
    }
    initMedium();
    std::mt19937 random(624);
    std::uniform_int_distribution<int> kind(0, 4);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float big = std::ldexp(1.0f, 60);
    const float kinds[] = {big, -big, 0.0f};
    for (Field* field : {currentField, otherField}) {
        for (int z = 200; z <= 424; ++z) {
            for (int y = 200; y <= 424; ++y) {
                for (int x = 200; x <= 424; ++x) {
                    const int k = kind(random);
                    (*field)[z][y][x] = k < 3 ? kinds[k] : unit(random);
                }
            }
        }
    }
    mediumReady = true;
}

// Gives both arrays back to the kernel: their next touch faults in fresh zero pages.
void dropMedium()
{
    madvise(&firstField, sizeof(Field), MADV_DONTNEED);
    madvise(&secondField, sizeof(Field), MADV_DONTNEED);
    mediumReady = false;
}

// Plane z of the older level as the literal update makes it from current and older.
std::vector<float> literalPlane(const Field& current, const Field& older, int z)
{
    std::vector<float> plane;
    plane.reserve(PLANE_CELLS);
    for (int y = 1; y < MEDIUM_SIZE - 1; ++y) {
        for (int x = 1; x < MEDIUM_SIZE - 1; ++x) {
            const std::ptrdiff_t i = (std::ptrdiff_t(z) * MEDIUM_SIZE + y) * MEDIUM_SIZE + x;
            plane.push_back(
                updatedCell(&current[0][0][0], &older[0][0][0], i, MEDIUM_SIZE, PLANE_CELLS));
        }
    }
    return plane;
}

bool planeMatches(const Field& field, int z, const std::vector<float>& want)
{
    std::size_t k = 0;
    for (int y = 1; y < MEDIUM_SIZE - 1; ++y) {
        for (int x = 1; x < MEDIUM_SIZE - 1; ++x) {
            if (!sameBits(field[z][y][x], want[k++])) {
                return false;
            }
        }
    }
    return true;
}

// Adds to plane z of the older level the value that the update would give it, so that the
// next update of the plane nearly cancels: what is left is the last bits of the weighted sums,
// which any other order of the sums changes.
void cancelOlderPlane(const Field& current, Field& older, int z)
{
    const std::vector<float> update = literalPlane(current, older, z);
    std::size_t k = 0;
    for (int y = 1; y < MEDIUM_SIZE - 1; ++y) {
        for (int x = 1; x < MEDIUM_SIZE - 1; ++x) {
            older[z][y][x] += update[k++];
        }
    }
}

// Whole planes through the block of prepareMedium.
constexpr int CHECKED_PLANES[] = {312, 200, 424, 311, 257, 201, 423, 313, 390};

// ---- The memory floor: one pass that reads one level and reads and rewrites the other ----

// Handed out in pieces of 256 KB as threads come free, like the step's work, so that a slower
// or busier core does not hold the pass back.
void memoryFloorPass(const float* current, float* other)
{
#pragma omp parallel for schedule(dynamic, 65536)
    for (std::size_t i = 0; i < MEDIUM_CELLS; ++i) {
        other[i] = current[i] - other[i];
    }
}

void benchMemoryFloor(benchmark::State& state, int threads)
{
    prepareMedium();
    const Threads count(threads);
    const float* current = cellsOf(*currentField);
    float* other = cellsOf(*otherField);
    const std::size_t probe = MEDIUM_CELLS / 2 + 312;
    for (auto _ : state) {
        const float want = current[probe] - other[probe];
        memoryFloorPass(current, other);
        if (!sameBits(other[probe], want)) {
            state.SkipWithError("the floor pass computed a wrong cell");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 3 * std::int64_t(sizeof(Field)));
    mediumReady = false;  // the pass leaves no level of the medium behind
}

// ---- The time step ----

// Steps back to back, as the frame loop does: a pause between steps lets the processor cool and
// the next step look faster than it is. One more step is checked after the timing, on planes
// whose older level is set to nearly cancel the update.
void benchStepMedium(benchmark::State& state, int threads)
{
    prepareMedium();
    const Threads count(threads);
    for (auto _ : state) {
        stepMedium();
    }
    std::vector<std::vector<float>> want;
    for (int z : CHECKED_PLANES) {
        cancelOlderPlane(*otherField, *currentField, z);  // the step swaps the roles first
        want.push_back(literalPlane(*otherField, *currentField, z));
    }
    stepMedium();
    for (std::size_t k = 0; k < want.size(); ++k) {
        if (!planeMatches(*otherField, CHECKED_PLANES[k], want[k])) {
            state.SkipWithError("stepMedium differs from the literal update");
            break;
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * INTERIOR_CELLS));
    state.SetLabel(stencilKernelName(fastestStencilKernel()));
}

void benchLiteralUpdate(benchmark::State& state)
{
    prepareMedium();
    for (auto _ : state) {
        state.PauseTiming();
        const int z = CHECKED_PLANES[state.iterations() % std::size(CHECKED_PLANES)];
        const std::vector<float> want = literalPlane(*currentField, *otherField, z);
        state.ResumeTiming();
        stepCubeReference(cellsOf(*currentField), cellsOf(*otherField), MEDIUM_SIZE);
        if (!planeMatches(*otherField, z, want)) {
            state.SkipWithError("the literal update computed a wrong plane");
            break;
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * INTERIOR_CELLS));
}

// stepCube on an n^3 cube of cells of 2^60 of both signs, zeros and values below 1; after
// timing, one more step is compared with the literal update.
void benchStepCube(benchmark::State& state, int n, int threads)
{
    const Threads count(threads);
    const std::size_t cells = std::size_t(n) * n * n;
    std::vector<float> current(cells);
    std::vector<float> other(cells);
    std::mt19937 random(n);
    std::uniform_int_distribution<int> kind(0, 4);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float big = std::ldexp(1.0f, 60);
    const float kinds[] = {big, -big, 0.0f};
    for (std::vector<float>* cube : {&current, &other}) {
        for (float& cell : *cube) {
            const int k = kind(random);
            cell = k < 3 ? kinds[k] : unit(random);
        }
    }
    const std::vector<float> start = other;
    for (auto _ : state) {
        stepCube(current.data(), other.data(), n, 1, n - 1);
        benchmark::ClobberMemory();
    }
    // The older level is set to nearly cancel the update, as for the medium.
    std::vector<float> cancelling = start;
    stepCubeReference(current.data(), cancelling.data(), n);
    for (std::size_t i = 0; i < cells; ++i) {
        cancelling[i] += start[i];
    }
    std::vector<float> want = cancelling;
    stepCubeReference(current.data(), want.data(), n);
    other = cancelling;
    stepCube(current.data(), other.data(), n, 1, n - 1);
    if (std::memcmp(want.data(), other.data(), cells * sizeof(float)) != 0) {
        state.SkipWithError("stepCube differs from the literal update");
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * double(n - 2) * (n - 2) * (n - 2)));
}

// ---- Start-up: initMedium beside a plain parallel first-touch fill of two fresh arrays ----

void benchInitMedium(benchmark::State& state, int threads)
{
    const Threads count(threads);
    for (auto _ : state) {
        state.PauseTiming();
        dropMedium();
        state.ResumeTiming();
        initMedium();
    }
    if (!sameBits(firstField[1][1][1], INITIAL_CELL_VALUE) ||
        !sameBits(secondField[623][623][623], INITIAL_CELL_VALUE) || firstField[0][5][5] != 0.0f) {
        state.SkipWithError("initMedium wrote the wrong start values");
    }
    state.SetBytesProcessed(state.iterations() * 2 * std::int64_t(sizeof(Field)));
}

// Two fresh anonymous arrays of one Field each, on 2 MiB boundaries, advised for huge pages.
class FreshArrays {
public:
    FreshArrays()
    {
        for (float*& array : arrays_) {
            void* mapping = mmap(nullptr, MAPPED_BYTES, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapping == MAP_FAILED) {
                std::fprintf(stderr, "step_bench: cannot map %zu bytes\n", MAPPED_BYTES);
                std::exit(1);
            }
            mappings_.push_back(mapping);
            const auto address = reinterpret_cast<std::uintptr_t>(mapping);
            const std::uintptr_t aligned =
                (address + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
            array = reinterpret_cast<float*>(aligned);
            madvise(array, sizeof(Field), MADV_HUGEPAGE);
        }
    }
    ~FreshArrays()
    {
        for (void* mapping : mappings_) {
            munmap(mapping, MAPPED_BYTES);
        }
    }
    FreshArrays(const FreshArrays&) = delete;
    FreshArrays& operator=(const FreshArrays&) = delete;

    float* first() const { return arrays_[0]; }
    float* second() const { return arrays_[1]; }

private:
    static constexpr std::size_t MAPPED_BYTES = sizeof(Field) + HUGE_PAGE_BYTES;
    float* arrays_[2] = {};
    std::vector<void*> mappings_;
};

void benchFirstTouchFill(benchmark::State& state, int threads)
{
    dropMedium();  // keeps the peak at two levels' worth of memory
    const Threads count(threads);
    for (auto _ : state) {
        state.PauseTiming();
        {
            const FreshArrays arrays;
            float* first = arrays.first();
            float* second = arrays.second();
            state.ResumeTiming();
#pragma omp parallel for schedule(static)
            for (int z = 0; z < MEDIUM_SIZE; ++z) {
                for (std::size_t i = std::size_t(z) * PLANE_CELLS;
                     i < std::size_t(z + 1) * PLANE_CELLS; ++i) {
                    first[i] = INITIAL_CELL_VALUE;
                    second[i] = INITIAL_CELL_VALUE;
                }
            }
            state.PauseTiming();
            if (!sameBits(first[MEDIUM_CELLS - 1], INITIAL_CELL_VALUE)) {
                state.SkipWithError("the fill missed a cell");
            }
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 2 * std::int64_t(sizeof(Field)));
}

// ---- Drawing, presenting and a whole frame ----

struct Display {
    SDL_Surface* screen = nullptr;
    SDL_Surface* markSurface = nullptr;
    LabelSet labels;
};

// The window as start-up makes it, once.
const Display& display()
{
    static const Display opened = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        Display d;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "step_bench: cannot start the video subsystem: %s\n",
                         SDL_GetError());
            std::exit(1);
        }
        std::atexit(SDL_Quit);
        d.screen = SDL_SetVideoMode(MEDIUM_SIZE, MEDIUM_SIZE, 24, SDL_HWSURFACE);
        d.markSurface = SDL_CreateRGBSurface(SDL_HWSURFACE, 1, 20, 24, 0, 0, 0, 0);
        if (d.screen == nullptr || d.markSurface == nullptr) {
            std::fprintf(stderr, "step_bench: cannot open the window: %s\n", SDL_GetError());
            std::exit(1);
        }
        d.labels = renderLabels();
        return d;
    }();
    return opened;
}

// Whether window pixel (x, y) shows its cell of currentField in the colour of the ramp.
bool pixelShowsCell(SDL_Surface* screen, int x, int y)
{
    const Rgb colour = sliceColour(cellLevel((*currentField)[x][y][MEDIUM_CENTER]));
    const Uint32 want = SDL_MapRGB(screen->format, colour.red, colour.green, colour.blue);
    const auto* p = static_cast<const std::uint8_t*>(screen->pixels) + y * screen->pitch + 3 * x;
    const Uint32 got = p[0] | (p[1] << 8) | (p[2] << 16);
    return got == (want & 0xFFFFFF);
}

bool sliceShowsMedium(SDL_Surface* screen)
{
    SurfaceLock lock(screen);
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        for (int y = 0; y < MEDIUM_SIZE - 1; ++y) {
            if (!pixelShowsCell(screen, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Rows 100 and 500 of a whole frame, in the columns where the amplitude curve and its runs
// stay between rows 162 and 462; the labels, marks and reference curve lie elsewhere.
bool frameShowsMedium(SDL_Surface* screen)
{
    SurfaceLock lock(screen);
    auto amplitude = [](int x) { return std::abs(0.037 * (*currentField)[x][312][312]); };
    for (int x = 1; x < MEDIUM_SIZE; ++x) {
        if (amplitude(x) < 150 && amplitude(x - 1) < 150 &&
            !(pixelShowsCell(screen, x, 100) && pixelShowsCell(screen, x, 500))) {
            return false;
        }
    }
    return true;
}

void benchClearScreen(benchmark::State& state)
{
    const Display& d = display();
    for (auto _ : state) {
        clearScreen(d.screen);
    }
}

void benchSliceView(benchmark::State& state)
{
    prepareMedium();
    const Display& d = display();
    for (auto _ : state) {
        drawSliceView(d.screen);
    }
    if (!sliceShowsMedium(d.screen)) {
        state.SkipWithError("the slice view does not show the medium");
    }
}

void benchProfileCurves(benchmark::State& state)
{
    prepareMedium();
    const Display& d = display();
    for (auto _ : state) {
        SurfaceLock lock(d.screen);
        drawProfileCurves(d.screen, 0, true);  // with the reference curve: the most to draw
    }
}

void benchMarksAndLabels(benchmark::State& state)
{
    const Display& d = display();
    for (auto _ : state) {
        drawMarksAndLabels(d.screen, d.markSurface, d.labels, 0);
    }
}

void benchDrawFrame(benchmark::State& state)
{
    prepareMedium();
    const Display& d = display();
    const RunState first;
    for (auto _ : state) {
        drawFrame(d.screen, d.markSurface, d.labels, first);
    }
    if (!frameShowsMedium(d.screen)) {
        state.SkipWithError("the frame does not show the medium");
    }
}

void benchPresent(benchmark::State& state)
{
    const Display& d = display();
    for (auto _ : state) {
        SDL_Flip(d.screen);
    }
}

// The frame loop's own frame (the window drawn and presented while the medium steps), frame
// after frame from frame 0; then one more picture is checked.
void benchFrame(benchmark::State& state, int threads)
{
    prepareMedium();
    const Display& d = display();
    const Threads count(threads);
    RunState run;
    const PresentFrame flip = [](SDL_Surface* window, const RunState&) { SDL_Flip(window); };
    const NextCommand poll = [](const RunState&) { return pollCommand(); };
    for (auto _ : state) {
        runFrame(d.screen, d.markSurface, d.labels, run, flip, poll);
    }
    drawFrame(d.screen, d.markSurface, d.labels, run);
    if (!frameShowsMedium(d.screen)) {
        state.SkipWithError("a frame did not show the medium");
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * INTERIOR_CELLS));
}

// ---- Registration and the closing ratios ----

std::vector<int> threadCounts()
{
    std::vector<int> counts;
    for (int k = 1; k < allThreads; k *= 2) {
        counts.push_back(k);
    }
    counts.push_back(allThreads);
    return counts;
}

std::vector<int> oneAndAllThreads()
{
    return allThreads > 1 ? std::vector<int>{1, allThreads} : std::vector<int>{1};
}

std::string withThreads(const std::string& name, int threads)
{
    return name + "/threads:" + std::to_string(threads);
}

void registerBenchmarks()
{
    using benchmark::RegisterBenchmark;
    auto timed = [](benchmark::internal::Benchmark* b) {
        b->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    for (int threads : threadCounts()) {
        timed(RegisterBenchmark(withThreads("MemoryFloor", threads).c_str(), benchMemoryFloor,
                                threads));
        timed(RegisterBenchmark(withThreads("StepMedium", threads).c_str(), benchStepMedium,
                                threads));
    }
    timed(RegisterBenchmark("LiteralUpdate", benchLiteralUpdate));
    for (int n : {64, 128, 256}) {
        for (int threads : oneAndAllThreads()) {
            timed(RegisterBenchmark(withThreads("StepCube/" + std::to_string(n), threads).c_str(),
                                    benchStepCube, n, threads));
        }
    }
    timed(RegisterBenchmark("ClearScreen", benchClearScreen));
    timed(RegisterBenchmark("SliceView", benchSliceView));
    timed(RegisterBenchmark("ProfileCurves", benchProfileCurves));
    timed(RegisterBenchmark("MarksAndLabels", benchMarksAndLabels));
    timed(RegisterBenchmark("DrawFrame", benchDrawFrame));
    timed(RegisterBenchmark("Present", benchPresent));
    timed(RegisterBenchmark(withThreads("Frame", allThreads).c_str(), benchFrame, allThreads));
    for (int threads : oneAndAllThreads()) {
        timed(RegisterBenchmark(withThreads("FirstTouchFill", threads).c_str(), benchFirstTouchFill,
                                threads));
        timed(RegisterBenchmark(withThreads("InitMedium", threads).c_str(), benchInitMedium,
                                threads));
    }
}

// The console output, plus the best time of each benchmark over its repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            std::string name = run.benchmark_name();
            name = name.substr(0, name.rfind("/real_time"));
            const double ms = run.GetAdjustedRealTime();
            auto [at, added] = best_.try_emplace(name, ms);
            if (!added) {
                at->second = std::min(at->second, ms);
            }
        }
    }

    bool empty() const { return best_.empty(); }

    void printRatios() const
    {
        std::printf("\nBest of the repetitions; kernel %s, %d threads at most.\n",
                    stencilKernelName(fastestStencilKernel()), allThreads);
        const int all = allThreads;
        ratio("step / memory floor, all threads", withThreads("StepMedium", all),
              withThreads("MemoryFloor", all), "at most 1.3");
        ratio("step / memory floor, 1 thread", withThreads("StepMedium", 1),
              withThreads("MemoryFloor", 1), "");
        ratio("literal update / step, 1 thread", "LiteralUpdate", withThreads("StepMedium", 1),
              "at least 5.5");
        // At k threads the step can be no faster than k times the one-thread step, nor than
        // the memory floor at k threads; the ratio is to the slower of the two.
        const std::string one = withThreads("StepMedium", 1);
        for (int k : threadCounts()) {
            const std::string step = withThreads("StepMedium", k);
            const std::string floor = withThreads("MemoryFloor", k);
            if (k > 1 && has(step) && has(one) && has(floor)) {
                const double bound = std::max(best_.at(one) / k, best_.at(floor));
                std::printf("  %-44s %6.2f   (at most 1.1; bound by the %s)\n",
                            ("step at " + std::to_string(k) + " threads / its bound").c_str(),
                            best_.at(step) / bound,
                            bound == best_.at(floor) ? "memory floor" : "one-thread step / k");
            }
        }
        ratio("frame / step, all threads", withThreads("Frame", all),
              withThreads("StepMedium", all), "at most 1.05");
        ratio("drawing / frame, all threads", "DrawFrame", withThreads("Frame", all),
              "at most 0.05");
        ratio("present / frame, all threads", "Present", withThreads("Frame", all), "");
        ratio("initMedium / first-touch fill, 1 thread", withThreads("InitMedium", 1),
              withThreads("FirstTouchFill", 1), "at most 1.1");
        ratio("initMedium / first-touch fill, all threads", withThreads("InitMedium", all),
              withThreads("FirstTouchFill", all), "at most 1.1");
    }

private:
    bool has(const std::string& name) const { return best_.count(name) != 0; }

    void ratio(const char* what, const std::string& numerator, const std::string& denominator,
               const char* target) const
    {
        if (has(numerator) && has(denominator)) {
            std::printf("  %-44s %6.2f   %s\n", what, best_.at(numerator) / best_.at(denominator),
                        target[0] != '\0' ? (std::string("(") + target + ")").c_str() : "");
        }
    }

    std::map<std::string, double> best_;
};

// The share of the medium that the kernel backs with huge pages, from /proc/self/smaps.
void printHugePageShare()
{
    std::ifstream smaps("/proc/self/smaps");
    const auto begin =
        reinterpret_cast<std::uintptr_t>(&secondField < &firstField ? &secondField : &firstField);
    const std::uintptr_t end = std::max(reinterpret_cast<std::uintptr_t>(&firstField + 1),
                                        reinterpret_cast<std::uintptr_t>(&secondField + 1));
    bool inside = false;
    std::uint64_t hugeKb = 0;
    std::string line;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (line.find(':') > line.find(' ') && (fields >> std::hex >> from >> dash >> to) &&
            dash == '-') {
            inside = from < end && to > begin;
        } else if (inside && line.rfind("AnonHugePages:", 0) == 0) {
            hugeKb += std::stoull(line.substr(14));
        }
    }
    std::printf("Medium on huge pages: %.0f %%\n", 100.0 * hugeKb * 1024 / (2.0 * sizeof(Field)));
}

}  // namespace

int main(int argc, char** argv)
{
    allThreads = omp_get_max_threads();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerBenchmarks();
#if defined(WAVE_BENCH_PEERS)
    registerPeerBenchmarks();
#endif
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!reporter.empty()) {
        prepareMedium();
        printHugePageShare();
        reporter.printRatios();
    }
    benchmark::Shutdown();
    return 0;
}
