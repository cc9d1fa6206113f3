// The benchmark's closing summary.
#include "bench/summary.h"

#include "app/sweep_call_plan.h"
#include "bench/bench.h"
#include "medium/sweep_plan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Keeps the shortest time of each benchmark under its name while the run goes on, then divides
// those times by one another for the closing table. ReportRuns fills best_ and the printing
// methods only read it, so they belong after the run. The two halves meet by name alone: a string
// built here with stepName, sweepName or withThreads has to equal the registered name, or its
// ratio drops out without a message. The huge page share stands apart from this and comes from the
// process's own mappings.
constexpr const char* PEER_PREFIX = "Peer/";

// What each kernel should reach at one thread: literal update / step.
const char* literalTarget(StencilKernel kernel)
{
    switch (kernel) {
    case StencilKernel::portable:
        return "at least 3";
    case StencilKernel::avx2:
        return "at least 4.5";
    case StencilKernel::avx512:
        return "at least 9";
    }
    // Reached only by a value outside the enumerators; an empty target makes ratio() print none.
    return "";
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // With repetitions the library also reports aggregates such as mean and standard
        // deviation; letting those in would corrupt the minimum.
        if (run.run_type != Run::RT_Iteration || run.error_occurred) {
            continue;
        }
        std::string name = run.benchmark_name();
        // The library ends the name with this when real time is measured. Cutting it turns
        // "Frame/threads:8/real_time" into the "Frame/threads:8" looked up later; a name without
        // it stays whole, since rfind then gives npos.
        name = name.substr(0, name.rfind("/real_time"));
        // In seconds, whatever unit the benchmark reports in (a peer's may differ).
        const double seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // The first repetition inserts its time; later ones find the entry and can only lower it.
        auto [at, added] = best_.try_emplace(name, seconds);
        if (!added) {
            at->second = std::min(at->second, seconds);
        }
    }
}

SummaryReporter::Peer SummaryReporter::bestPeer(int threads, const std::string& width) const
{
    // The leading slash keeps counts apart: "/threads:2" does not match the end of
    // "Peer/a/threads:12".
    const std::string suffix = "/threads:" + std::to_string(threads);
    Peer fastest;
    for (const auto& [name, seconds] : best_) {
        if (name.rfind(PEER_PREFIX, 0) != 0 || name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string peer =
            name.substr(std::string(PEER_PREFIX).size(),
                        name.size() - suffix.size() - std::string(PEER_PREFIX).size());
        // Only the part between prefix and thread suffix is searched, so "Peer/a-avx2/threads:1"
        // is tested as "a-avx2".
        if (!width.empty() && peer.find(width) == std::string::npos) {
            continue;
        }
        // The empty name marks that nothing is found yet; time starts at 0, which no measured time
        // would beat. Callers test the returned name the same way.
        if (fastest.name.empty() || seconds < fastest.time) {
            fastest = {name, seconds};
        }
    }
    return fastest;
}

void SummaryReporter::ratio(const std::string& what, const std::string& numerator,
                            const std::string& denominator, const std::string& target,
                            const std::string& note) const
{
    // Both times must exist, because best() throws for a missing name. A result above 1 means the
    // numerator took longer.
    if (has(numerator) && has(denominator)) {
        std::string remark = target;
        if (!note.empty()) {
            remark += (remark.empty() ? "" : "; ") + note;
        }
        // The temporary strings live until the printf call ends, so their c_str() pointers hold.
        std::printf("  %-48s %6.2f   %s\n", what.c_str(), best(numerator) / best(denominator),
                    remark.empty() ? "" : ("(" + remark + ")").c_str());
    }
}

void SummaryReporter::printKernels(int threads) const
{
    const bool all = threads == allThreads;
    const std::string at =
        threads == 1 ? ", 1 thread" : ", " + std::to_string(threads) + " threads";
    const Peer anyPeer = bestPeer(threads, "");
    for (StencilKernel kernel : supportedStencilKernels()) {
        const std::string step = stepName(kernel, threads);
        if (!has(step)) {
            continue;
        }
        const std::string name = stencilKernelName(kernel);
        const bool isMediums = kernel == mediumKernel();
        ratio(name + " step / memory floor" + at, step, withThreads("MemoryFloor", threads),
              all && isMediums ? "at most 1.25 where memory binds" : "");
        // LiteralUpdate carries no thread suffix, so the same time is the numerator at each thread
        // count, and the target is given at one thread only.
        ratio("literal update / " + name + " step" + at, "LiteralUpdate", step,
              threads == 1 ? literalTarget(kernel) : "");
        if (!anyPeer.name.empty()) {
            ratio("best peer / " + name + " step" + at, anyPeer.name, step,
                  isMediums ? "at least 1.25" : "", anyPeer.name);
        }
        // The portable kernel has no vector width to look for in a peer's name, so it meets peers
        // only in the comparison above.
        if (kernel != StencilKernel::portable) {
            const Peer samePeer = bestPeer(threads, name);
            if (!samePeer.name.empty()) {
                ratio("best " + name + " peer / " + name + " step" + at, samePeer.name, step,
                      threads == 1 ? "at least 1.5" : "", samePeer.name);
            }
        }
    }
}

// A sweep of depth D reads and writes each array about once, against 3 arrays a single step
// moves: its floor per step is the one-step floor times 4 / (3 D).
void SummaryReporter::printSweeps() const
{
    for (int threads : threadCounts()) {
        const std::string floor = withThreads("MemoryFloor", threads);
        const std::string at =
            ", " + std::to_string(threads) + " thread" + (threads == 1 ? "" : "s");
        for (StencilKernel kernel : supportedStencilKernels()) {
            const std::string step = stepName(kernel, threads);
            const std::string one = stepName(kernel, 1);
            for (int depth : SWEEP_BENCH_DEPTHS) {
                const std::string sweep = sweepName(kernel, depth, threads);
                if (!has(sweep) || !has(step)) {
                    continue;
                }
                // One timed iteration is a whole call, SWEEPS_PER_CALL sweeps of depth steps, so
                // it is divided down to one step before it meets the single step's time.
                const double perStep = best(sweep) / (SWEEPS_PER_CALL * depth);
                const std::string name =
                    std::string(stencilKernelName(kernel)) + " sweep " + std::to_string(depth);
                std::printf("  %-48s %6.2f   (%s)\n", (name + " per step / step" + at).c_str(),
                            perStep / best(step),
                            threads <= 2 ? "at most 1" : "at most 0.7 where memory binds");
                if (has(floor)) {
                    // At depth 4 this is 4 / 12, a third of the one-step floor.
                    const double sweepFloor = best(floor) * 4.0 / (3.0 * depth);
                    std::printf("  %-48s %6.2f\n",
                                (name + " per step / one-step floor" + at).c_str(),
                                perStep / best(floor));
                    std::printf("  %-48s %6.2f\n", (name + " per step / its floor" + at).c_str(),
                                perStep / sweepFloor);
                    if (has(one) && threads > 1) {
                        // For example, a one-thread step of 80 ms on 8 threads gives 10 ms; with a
                        // sweep floor of 4 ms the bound is 10 ms.
                        const double bound = std::max(best(one) / threads, sweepFloor);
                        std::printf("  %-48s %6.2f   (at most 1.15)\n",
                                    (name + " per step / its bound" + at).c_str(), perStep / bound);
                    }
                }
            }
        }
    }
}

void SummaryReporter::printSummary() const
{
    const int all = allThreads;
    const std::string kernel = stencilKernelName(mediumKernel());
    std::printf("\nBest of the repetitions; the medium steps with kernel %s, %d threads at most.\n",
                kernel.c_str(), all);
    // With a single thread available this list has one entry, so the block is not printed twice.
    for (int threads : oneAndAllThreads()) {
        printKernels(threads);
    }
    // At k threads the step can be no faster than k times the one-thread step, nor than the
    // memory floor at k threads; the ratio is to the slower of the two.
    const std::string one = stepName(mediumKernel(), 1);
    for (int k : threadCounts()) {
        const std::string step = stepName(mediumKernel(), k);
        const std::string floor = withThreads("MemoryFloor", k);
        if (k > 1 && has(step) && has(one) && has(floor)) {
            // With 80 ms at one thread and a floor of 12 ms at 8 threads, the bound is max(10, 12)
            // = 12 ms. std::max returns one of its arguments unchanged, so the exact comparison
            // below names the right one; a tie goes to the memory floor.
            const double bound = std::max(best(one) / k, best(floor));
            std::printf("  %-48s %6.2f   (at most 1.1; bound by the %s)\n",
                        (kernel + " step at " + std::to_string(k) + " threads / its bound").c_str(),
                        best(step) / bound,
                        bound == best(floor) ? "memory floor" : "one-thread step / k");
        }
    }
    printSweeps();
    ratio("frame / " + kernel + " step, all threads", withThreads("Frame", all),
          stepName(mediumKernel(), all), "at most 1.05");
    ratio("drawing / frame, all threads", "DrawFrame", withThreads("Frame", all), "at most 0.05");
    ratio("present / frame, all threads", "Present", withThreads("Frame", all), "");
    ratio("initMedium / first-touch fill, 1 thread", withThreads("InitMedium", 1),
          withThreads("FirstTouchFill", 1), "at most 1.1");
    ratio("initMedium / first-touch fill, all threads", withThreads("InitMedium", all),
          withThreads("FirstTouchFill", all), "at most 1.1");
}

void printHugePageShare()
{
    std::ifstream smaps("/proc/self/smaps");
    // The linker may place the two fields in either order, so the range runs from the lower start
    // to the higher end.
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
        // A mapping's header, "from-to perms offset device", has a space before its first colon;
        // an attribute such as "Rss: 4 kB" has the colon first. This keeps attribute lines from
        // being parsed as addresses.
        if (line.find(':') > line.find(' ') && (fields >> std::hex >> from >> dash >> to) &&
            dash == '-') {
            // Half-open ranges overlap under this test. The flag holds for the attribute lines
            // that follow, until the next header.
            inside = from < end && to > begin;
        } else if (inside && line.rfind("AnonHugePages:", 0) == 0) {
            // The label is 14 characters long; stoull skips the blanks after it and stops before
            // the unit.
            hugeKb += std::stoull(line.substr(14));
        }
    }
    std::printf("Medium on huge pages: %.0f %%\n", 100.0 * hugeKb * 1024 / (2.0 * sizeof(Field)));
}
