// The benchmark's closing summary: the console output as usual, then the ratios that matter,
// from the best time of each benchmark over its repetitions.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    bool empty() const { return best_.empty(); }

    // At one thread and at all threads, each kernel's step against the memory floor, the literal
    // update and the best peer (Peer/<peer>/threads:N; per width where the peer's name says
    // avx2 or avx512); then the scaling of the medium's kernel, frame / step, drawing / frame
    // and start-up against a plain first-touch fill. Ratios whose benchmarks did not run are
    // left out.
    void printSummary() const;

private:
    struct Peer {
        std::string name;
        double time = 0;
    };

    bool has(const std::string& name) const { return best_.count(name) != 0; }
    double best(const std::string& name) const { return best_.at(name); }

    // The fastest peer at this thread count whose name holds width (any peer when empty).
    Peer bestPeer(int threads, const std::string& width) const;

    // Prints what, numerator / denominator, and the target and note in brackets.
    void ratio(const std::string& what, const std::string& numerator,
               const std::string& denominator, const std::string& target,
               const std::string& note = "") const;
    void printKernels(int threads) const;
    // Each sweep's time per step against the single step, the one-step floor, its own floor
    // and its bound (the larger of the one-thread step / threads and its floor).
    void printSweeps() const;

    std::map<std::string, double> best_;  // seconds
};

// The share of the medium that the kernel backs with huge pages, from /proc/self/smaps.
void printHugePageShare();
