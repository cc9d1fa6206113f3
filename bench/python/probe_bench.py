"""What probes cost: the same run with and without 100 probes, in the Python module and in the
recorder, timed in turn.

Run from the repository, with Debian's interpreter and the build's package:

    PYTHONPATH=build/python /usr/bin/python3 bench/python/probe_bench.py \
        [--frames N] [--rounds R]

Each round runs four jobs, one process at a time (the medium takes 1.94 GB a process): a
module run's advance(N) without probes and with 100, and the recorder over frames 0 to N
(writing every 100th frame to a data file) without --probe and with 100. The rounds run the
jobs forward, then backward (ABCD DCBA ...), so that each ratio compares figures taken close
together. Prints each ratio as the median over the rounds, with each round's own, the processor
and the steal time (st) over the run.
"""

import argparse
import random
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
RECORDER = REPO / "build" / "wave-medium-record"
PROBES = 100


def probeCells():
    """100 cells spread over the medium, some on its faces, the same in every job."""
    chosen = random.Random(624)
    cells = [(chosen.randrange(624), chosen.randrange(624), chosen.randrange(624))
             for _ in range(PROBES - 4)]
    return cells + [(312, 312, 312), (0, 0, 0), (623, 311, 5), (300, 0, 623)]


def moduleJob(frames, probed):
    code = f"""
import time, wave_medium
with wave_medium.Run() as run:
    start = time.perf_counter()
    run.advance({frames}{", probes=" + repr(probeCells()) if probed else ""})
    print(time.perf_counter() - start)
"""
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          check=True)
    return float(done.stdout.split()[-1])


def pairedJob(frames, pairs):
    """In one run: advance(frames) without probes and with 100, in turn, pairs times; answers
    both lists of seconds. The least of each is the figure least disturbed by a busy host."""
    code = f"""
import time, wave_medium
without, with_ = [], []
with wave_medium.Run() as run:
    run.advance(481)  # past the source, so that every call costs the same
    for pair in range({pairs}):
        for probed in ((False, True) if pair % 2 == 0 else (True, False)):
            start = time.perf_counter()
            run.advance({frames}, probes={probeCells()!r} if probed else None)
            (with_ if probed else without).append(time.perf_counter() - start)
print(without, with_)
"""
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          check=True)
    without, _, with_ = done.stdout.strip().partition("] [")
    return ([float(t) for t in without.strip("[]").split(",")],
            [float(t) for t in with_.strip("[]").split(",")])


def recorderJob(frames, probed):
    with tempfile.TemporaryDirectory(prefix="probe-bench-") as folder:
        arguments = [str(RECORDER), "--frames", f"0-{frames}:100", "--data", "run.h5"]
        if probed:
            for z, y, x in probeCells():
                arguments += ["--probe", f"{z},{y},{x}"]
        start = time.perf_counter()
        subprocess.run(arguments, cwd=folder, check=True)
        return time.perf_counter() - start


class Steal:
    """vmstat's st column, sampled once a second while the benchmark runs."""

    def __init__(self):
        self.process = subprocess.Popen(["vmstat", "1"], stdout=subprocess.PIPE, text=True)
        self.samples = []
        self.queue = []
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        column = None
        for line in self.process.stdout:
            fields = line.split()
            if "st" in fields:
                column = fields.index("st")
            elif column is not None and fields and fields[0].isdigit():
                self.samples.append(int(fields[column]))
                self.queue.append(int(fields[0]))

    def stop(self):
        self.process.terminate()
        self.process.wait()
        return self.samples[1:] or self.samples


def processor():
    """The model name, family and logical processors, as /proc/cpuinfo gives them."""
    lines = Path("/proc/cpuinfo").read_text().splitlines()
    field = {}
    for line in lines:
        key, _, value = line.partition(":")
        field.setdefault(key.strip(), value.strip())
    count = sum(line.startswith("processor") for line in lines)
    return (f"{field.get('model name', 'unknown')}, family {field.get('cpu family', '?')}, "
            f"{count} logical processors")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--rounds", type=int, default=4)
    parser.add_argument("--paired", type=int, default=0,
                        help="instead: this many pairs of advance(FRAMES) in one run, in turn")
    options = parser.parse_args()
    if options.paired:
        steal = Steal()
        without, with_ = pairedJob(options.frames, options.paired)
        st = steal.stop()
        print(f"processor: {processor()}; steal (st) median {statistics.median(st)} %, max "
              f"{max(st)} %; run queue (r) median {statistics.median(steal.queue)}")
        print(f"one run, {options.paired} pairs of advance({options.frames}): least "
              f"{min(without):.4f} s without probes, {min(with_):.4f} s with {PROBES}; ratio of "
              f"the least {min(with_) / min(without):.4f}; median of the pairs' ratios "
              f"{statistics.median(b / a for a, b in zip(without, with_)):.4f}")
        return
    jobs = [("module", moduleJob, False), ("module", moduleJob, True),
            ("recorder", recorderJob, False), ("recorder", recorderJob, True)]
    times = {(name, probed): [] for name, _, probed in jobs}
    steal = Steal()
    for round_ in range(options.rounds):
        for name, job, probed in jobs if round_ % 2 == 0 else reversed(jobs):
            times[(name, probed)].append(job(options.frames, probed))
    st = steal.stop()
    print(f"processor: {processor()}; steal (st) over the run: median {statistics.median(st)} %, "
          f"max {max(st)} %; run queue (r) median {statistics.median(steal.queue)}")
    for name in ("module", "recorder"):
        without, with_ = times[(name, False)], times[(name, True)]
        ratios = [b / a for a, b in zip(without, with_)]
        print(f"{name}, {options.frames} frames: without probes {statistics.median(without):.2f} s, "
              f"with {PROBES} {statistics.median(with_):.2f} s; ratio median "
              f"{statistics.median(ratios):.4f} (rounds: {', '.join(f'{r:.4f}' for r in ratios)})")


if __name__ == "__main__":
    main()
