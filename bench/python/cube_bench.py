"""Cube against what it must match in speed: the same steps by step() with the roles exchanged,
and a Run's advance over frames 600-700 by the same sweeps, timed in turn in one process.

Run from the repository, with Debian's interpreter and the build's package:

    PYTHONPATH=build/python /usr/bin/python3 bench/python/cube_bench.py \
        [--threads N ...] [--steps S] [--rounds R]

The process holds a Run at frame 600 (r at 540 and 560) and a Cube on copies of its levels,
3.9 GB in all. Each round times, in turn, forward and then backward (ABC CBA ...): S calls of
step(), cube.advance(S) at the programs' depth and at depth 1, and run.advance(S); each job
checks its result against step()'s (the cube's) or the recorder's rule (the run's frame count).
Prints the processor, the steal share (st) over the run, and for each thread count the best and
median times and the ratios of the medians.
"""

import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path


import wave_medium


def processorName():
    """The model name, family and model, and the widest vector extension."""
    fields = {}
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if ":" in line:
            key, value = (part.strip() for part in line.split(":", 1))
            fields.setdefault(key, value)
        elif fields:
            break
    flags = fields.get("flags", "").split()
    vectors = "AVX-512" if "avx512f" in flags else "AVX2" if "avx2" in flags else "no AVX2"
    return (f"{fields.get('model name', 'unknown')} (family {fields.get('cpu family', '?')} "
            f"model {fields.get('model', '?')}, {vectors})")


class StealWatch:
    """vmstat 1 over the run: the mean steal share (st) and run queue (r)."""

    def __init__(self):
        self.rows = []
        self.process = subprocess.Popen(["vmstat", "1"], stdout=subprocess.PIPE, text=True)
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        header = None
        for line in self.process.stdout:
            fields = line.split()
            if "st" in fields and "r" in fields:
                header = fields
            elif header and fields and fields[0].isdigit():
                self.rows.append(dict(zip(header, map(int, fields))))

    def stop(self):
        self.process.terminate()
        self.process.wait()
        rows = self.rows[1:] or self.rows  # the first row is the average since boot
        return (statistics.mean(row["st"] for row in rows),
                max(row["st"] for row in rows), statistics.mean(row["r"] for row in rows))


def digest(*levels):
    hashed = hashlib.blake2b()
    for level in levels:
        hashed.update(memoryview(level))
    return hashed.hexdigest()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--threads", type=int, nargs="+", default=[wave_medium.threads()])
    parser.add_argument("--steps", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    watch = StealWatch()
    run = wave_medium.Run()
    run.advance(600, keys="r@540,r@560")
    kernel = run.kernel
    depth = run.sweep_depth
    first, second = run.current_field.copy(), run.other_field.copy()
    cube = wave_medium.Cube(first, second, kernel=kernel)

    def stepCalls():
        current, other = cube.current, cube.other
        for _ in range(args.steps):
            current, other = other, current
            wave_medium.step(current, other, kernel=kernel)
        return current, other

    # step() leaves the roles to the caller: the cube, reversed after an odd count, goes on
    # from what step() wrote, so every job steps the same kind of level.
    def stepJob():
        current, _ = stepCalls()
        if current is not cube.current:
            cube.reverse()

    jobs = {
        "step() calls": stepJob,
        f"Cube.advance, depth {depth}": lambda: cube.advance(args.steps, depth=depth),
        "Cube.advance, depth 1": lambda: cube.advance(args.steps, depth=1),
        f"Run.advance, depth {depth}": lambda: run.advance(args.steps),
    }

    # The check: the cube's sweeps and step() give the same bits from one start.
    start = cube.current.copy(), cube.other.copy()
    want = digest(*stepCalls())
    cube.current[...] = start[0]
    cube.other[...] = start[1]
    cube.advance(args.steps, depth=depth)
    if digest(cube.current, cube.other) != want:
        sys.exit("cube_bench: Cube.advance differs from step() with the roles exchanged")
    del start

    results = {}
    for threads in args.threads:
        wave_medium.set_threads(threads)
        times = {name: [] for name in jobs}
        for round_ in range(args.rounds):
            order = list(jobs) if round_ % 2 == 0 else list(reversed(jobs))
            for name in order:
                began = time.perf_counter()
                jobs[name]()
                times[name].append(time.perf_counter() - began)
        results[threads] = times
    frame = run.frame
    run.close()
    steal, stealMax, queue = watch.stop()

    expectedFrame = 600 + args.steps * args.rounds * len(args.threads)
    if frame != expectedFrame:
        sys.exit(f"cube_bench: the run is at frame {frame}, not {expectedFrame}")
    print(f"processor: {processorName()}, {os.cpu_count()} hardware threads; kernel {kernel}; "
          f"{args.steps} steps a job; {args.rounds} rounds in turn")
    print(f"vmstat over the run: st {steal:.1f} % mean, {stealMax} % at most; run queue "
          f"{queue:.1f}")
    for threads, times in results.items():
        medians = {name: statistics.median(values) for name, values in times.items()}
        print(f"\n{threads} threads            best s   median s   rounds")
        for name, values in times.items():
            print(f"  {name:26} {min(values):7.3f}  {medians[name]:8.3f}   "
                  + " ".join(f"{value:.3f}" for value in values))
        names = list(times)
        print(f"  {names[1]} / step() calls: {medians[names[1]] / medians[names[0]]:.3f}")
        print(f"  {names[2]} / step() calls: {medians[names[2]] / medians[names[0]]:.3f}")
        print(f"  {names[1]} / {names[3]}: {medians[names[1]] / medians[names[3]]:.3f}")


if __name__ == "__main__":
    main()
