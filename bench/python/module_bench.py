"""The Python module against the programs: the same kernel, threads and work, timed in turn.

Run from the repository, with Debian's interpreter and the build's package:

    PYTHONPATH=build/python /usr/bin/python3 bench/python/module_bench.py \
        [--threads N] [--kernel K] [--rounds R]

Each round runs, one process at a time (the medium takes 1.94 GB a process): step_bench for
StepMedium, StepCube/256 and DrawFrame; a Python run advancing frames in single steps and with
its default sweeps; Python's step() on NumPy cubes of 256 and 624 cells a side; and the
recorder over the same frames. The rounds run their jobs forward, then backward, then forward
again (ABC CBA ...), so that each ratio compares figures taken minutes apart at most, on a
machine in the same state. The table gives each ratio as the median over the rounds, with each
round's own. It also prints the processor, the steal time (st) and the run queue over the run,
the views' evidence (no copy) and, from objdump and readelf, calls through the PLT or GOT in
the kernels' machine code of the module and of step_bench.
"""

import argparse
import ctypes
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SIDE = 624
CENTRE = 312
FIELD_BYTES = SIDE**3 * 4
INITIAL_CELL_VALUE = 1e-5
# prepareMedium's block of hostile cells, first to last cell on every axis.
BLOCK = (200, 424)
REPO = Path(__file__).resolve().parents[2]


# ---- What the children measure, each in a process of its own ----


def status_kb(field):
    """A VmRSS / VmHWM line of /proc/self/status, in kB."""
    for line in Path("/proc/self/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return -1


def huge_page_kb():
    """AnonHugePages of the whole process, in kB."""
    for line in Path("/proc/self/smaps_rollup").read_text().splitlines():
        if line.startswith("AnonHugePages:"):
            return int(line.split()[1])
    return -1


def hostile_cells(rng, count):
    """Cells of the kinds that step_bench's hostile cells take, in the same shares: zeros,
    subnormals, 2^-40 to 2^40, +-2^60 and values in [-1, 1). Not the same bits."""
    import numpy as np

    kind = rng.integers(0, 6, count)
    unit = rng.uniform(-1.0, 1.0, count).astype(np.float32)
    cells = unit.copy()
    cells[kind == 0] = 0.0
    cells[kind == 1] = unit[kind == 1] * np.float32(1e-39)
    scaled = kind == 2
    cells[scaled] = np.ldexp(unit[scaled], rng.integers(-40, 41, int(scaled.sum())))
    cells[kind == 3] = np.float32(2.0**60)
    cells[kind == 4] = np.float32(-(2.0**60))
    return cells


def medium_like(rng):
    """A 624^3 level as prepareMedium leaves the medium: the start value, zero faces at index 0,
    and a block of hostile cells."""
    import numpy as np

    level = np.full((SIDE, SIDE, SIDE), INITIAL_CELL_VALUE, dtype=np.float32)
    level[0, :, :] = 0.0
    level[:, 0, :] = 0.0
    level[:, :, 0] = 0.0
    write_block(level, rng)
    return level


def write_block(level, rng):
    first, last = BLOCK
    side = last - first + 1
    block = hostile_cells(rng, side**3).reshape(side, side, side)
    level[first : last + 1, first : last + 1, first : last + 1] = block


def timed_calls(call, count):
    times = []
    for _ in range(count):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return times


def summary_ms(times):
    return {
        "mean_ms": 1e3 * statistics.fmean(times),
        "min_ms": 1e3 * min(times),
        "median_ms": 1e3 * statistics.median(times),
        "count": len(times),
    }


def child_step(args):
    """step() on NumPy cubes: 256^3 as StepCube/256 times it (the same pair over and over), then
    624^3 as StepMedium does (the roles exchanged each step). One size at a time in memory."""
    import numpy as np

    import wave_medium

    wave_medium.set_threads(args.threads)
    rng = np.random.default_rng(624)
    out = {}
    n = 256
    cube = [hostile_cells(rng, n**3).reshape(n, n, n) for _ in range(2)]
    wave_medium.step(cube[0], cube[1], kernel=args.kernel)
    times = timed_calls(lambda: wave_medium.step(cube[0], cube[1], kernel=args.kernel),
                        args.cube_steps)
    out["step256"] = summary_ms(times)
    cube.clear()

    levels = [medium_like(rng), medium_like(rng)]
    out["huge_pages_624"] = min(1.0, huge_page_kb() * 1024 / (2 * FIELD_BYTES))
    roles = [0]

    def step_medium():
        roles[0] ^= 1
        wave_medium.step(levels[roles[0]], levels[roles[0] ^ 1], kernel=args.kernel)

    step_medium()
    out["step624"] = summary_ms(timed_calls(step_medium, args.medium_steps))
    return out


def module_symbol_address(module_file, symbol):
    """Where a hidden data symbol of a loaded extension lies: its value in the file's symbol
    table plus the file's load address in /proc/self/maps."""
    listing = subprocess.run(["nm", module_file], capture_output=True, text=True,
                             check=True).stdout
    value = None
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[2] == symbol:
            value = int(fields[0], 16)
    real = os.path.realpath(module_file)
    for line in Path("/proc/self/maps").read_text().splitlines():
        fields = line.split()
        if len(fields) >= 6 and fields[5] == real and int(fields[2], 16) == 0:
            return int(fields[0].split("-")[0], 16) + value
    return None


def data_pointer(array):
    return array.__array_interface__["data"][0]


def child_views(run):
    """That current_field and other_field are views of the medium: how long taking one takes,
    what taking both and summing a plane of each adds to the process's memory, and where their
    data lies against the medium's own arrays."""
    import numpy as np

    from wave_medium import _run

    out = {}
    take = timed_calls(lambda: run.current_field, 2000)
    out["take_us_median"] = 1e6 * statistics.median(take)
    out["take_us_min"] = 1e6 * min(take)
    rss_before, hwm_before = status_kb("VmRSS"), status_kb("VmHWM")
    current, other = run.current_field, run.other_field
    sums = [float(current[CENTRE].sum(dtype=np.float64)),
            float(other[:, :, CENTRE].sum(dtype=np.float64))]
    out["rss_growth_kb"] = status_kb("VmRSS") - rss_before
    out["hwm_growth_kb"] = status_kb("VmHWM") - hwm_before
    out["rss_kb"] = status_kb("VmRSS")
    out["plane_sums"] = sums
    addresses = {name: module_symbol_address(_run.__file__, name)
                 for name in ("firstField", "secondField")}
    out["current_is"] = [k for k, v in addresses.items() if v == data_pointer(current)]
    out["other_is"] = [k for k, v in addresses.items() if v == data_pointer(other)]
    out["shares_memory"] = bool(np.shares_memory(current, run.current_field))
    out["writeable"] = bool(current.flags.writeable)
    out["owndata"] = bool(current.flags.owndata)
    run.advance(1)
    out["after_one_frame_current_was_other"] = data_pointer(run.current_field) == data_pointer(
        other)
    return out


def writable_medium(view):
    """A writable array over the same cells as a read-only view of the medium, for putting
    step_bench's kind of content into it before a picture is timed."""
    import numpy as np

    cells = (ctypes.c_float * (SIDE**3)).from_address(data_pointer(view))
    return np.ctypeslib.as_array(cells).reshape(SIDE, SIDE, SIDE)


def child_run(args):
    """A Run: the pictures first (at frame 0, as DrawFrame draws it: then with a hostile block
    in both levels as in step_bench), then a new run from frame 0 advancing args.frames frames,
    then the views."""
    import numpy as np

    import wave_medium

    wave_medium.set_threads(args.threads)
    out = {}
    if args.pictures:
        with wave_medium.Run(kernel=args.kernel, sweep_depth=args.depth) as run:
            run.picture()
            out["picture_frame0"] = summary_ms(timed_calls(run.picture, args.pictures))
            rng = np.random.default_rng(624)
            for view in (run.current_field, run.other_field):
                write_block(writable_medium(view), rng)
            run.picture()
            out["picture"] = summary_ms(timed_calls(run.picture, args.pictures))
    with wave_medium.Run(kernel=args.kernel, sweep_depth=args.depth) as run:
        out["sweep_depth"] = run.sweep_depth
        out["kernel"] = run.kernel
        start = time.perf_counter()
        run.advance(args.frames)
        out["advance_s"] = time.perf_counter() - start
        out["frame"] = run.frame
        if args.views:
            out["views"] = child_views(run)
    return out


# ---- The programs, timed in their own processes ----


def google_benchmark(program, build, env, names, min_time):
    """The real time of each named benchmark of one run of program, in ms an iteration."""
    pattern = "^(" + "|".join(re.escape(name) for name in names) + ")/"
    with tempfile.TemporaryDirectory() as scratch:
        report = Path(scratch) / "report.json"
        done = subprocess.run([str(build / "bench" / program), f"--benchmark_filter={pattern}",
                               f"--benchmark_min_time={min_time}", f"--benchmark_out={report}",
                               "--benchmark_out_format=json"],
                              cwd=build, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise SystemExit(f"{program} failed:\n{done.stderr}")
        results = json.loads(report.read_text())["benchmarks"]
    times = {}
    for result in results:
        if result.get("error_occurred"):
            raise SystemExit(f"{program}: {result['name']}: {result.get('error_message')}")
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[result["time_unit"]]
        for name in names:
            if result["name"].startswith(name + "/"):
                times[name] = result["real_time"] * scale
    return times


def programs_benchmarks(args, build):
    """StepMedium, StepCube/256 and DrawFrame from one step_bench process, then picture_bench's
    conversions to RGB bytes; ms an iteration, keyed by the benchmark's first name."""
    env = dict(os.environ, OMP_NUM_THREADS=str(args.threads), WAVE_MEDIUM_KERNEL=args.kernel)
    names = [f"StepMedium/{args.kernel}/threads:{args.threads}",
             f"StepCube/256/threads:{args.threads}", "DrawFrame"]
    found = google_benchmark("step_bench", build, env, names, args.cpp_min_time)
    times = {name.split("/")[0]: value for name, value in found.items()}
    found = google_benchmark("picture_bench", build, env,
                             ["SurfaceToRgb/SDL_GetRGB", "SurfaceToRgb/masks"], 0.5)
    times.update(found)
    return times


def recorder_seconds(args, build, last, depth):
    """Wall time of the recorder running frames 0 to last and writing frame last."""
    env = dict(os.environ, OMP_NUM_THREADS=str(args.threads), WAVE_MEDIUM_KERNEL=args.kernel)
    env.pop("WAVE_MEDIUM_SWEEP", None)
    if depth is not None:
        env["WAVE_MEDIUM_SWEEP"] = str(depth)
    with tempfile.TemporaryDirectory() as scratch:
        start = time.perf_counter()
        subprocess.run([str(build / "wave-medium-record"), "--frames", f"{last}-{last}",
                        "--out", scratch], env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return time.perf_counter() - start


def child(args, job, extra):
    env = dict(os.environ)
    env.pop("WAVE_MEDIUM_SWEEP", None)
    command = [sys.executable, str(Path(__file__).resolve()), "--child", job,
               "--threads", str(args.threads), "--kernel", args.kernel, "--frames",
               str(args.frames), "--pictures", str(args.pictures), "--medium-steps",
               str(args.medium_steps), "--cube-steps", str(args.cube_steps)] + extra
    done = subprocess.run(command, env=env, check=True, capture_output=True, text=True)
    return json.loads(done.stdout.strip().splitlines()[-1])


# ---- The machine's state over the run ----


def cpu_times():
    fields = Path("/proc/stat").read_text().splitlines()[0].split()[1:]
    return [int(value) for value in fields]


class MachineWatch:
    """Samples the run queue (procs_running) every second; steal from /proc/stat over the run."""

    def __init__(self):
        self.queue = []
        self.start = cpu_times()
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    def sample(self):
        while not self.stop.wait(1.0):
            for line in Path("/proc/stat").read_text().splitlines():
                if line.startswith("procs_running"):
                    self.queue.append(int(line.split()[1]))

    def finish(self):
        self.stop.set()
        self.thread.join()
        end = cpu_times()
        delta = [b - a for a, b in zip(self.start, end)]
        steal = 100.0 * delta[7] / max(1, sum(delta[:8]))
        return steal, self.queue


def processor():
    info = {}
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if ":" in line:
            key, value = (part.strip() for part in line.split(":", 1))
            info.setdefault(key, value)
    flags = info.get("flags", "").split()
    widths = ", ".join(f"{'' if flag in flags else 'no '}{name}"
                       for flag, name in (("avx2", "AVX2"), ("avx512f", "AVX-512")))
    return (f"{info.get('model name', '?')} (family {info.get('cpu family', '?')} model "
            f"{info.get('model', '?')}), {os.cpu_count()} CPUs, {widths}")


# ---- The kernels' machine code ----


def section_ranges(binary):
    ranges = []
    listing = subprocess.run(["readelf", "-SW", binary], capture_output=True, text=True,
                             check=True).stdout
    for line in listing.splitlines():
        match = re.search(r"\]\s+(\.got\S*|\.plt\S*)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)",
                          line)
        if match:
            begin = int(match.group(2), 16)
            ranges.append((match.group(1), begin, begin + int(match.group(3), 16)))
    return ranges


def relocation_counts(binary):
    listing = subprocess.run(["readelf", "-rW", binary], capture_output=True, text=True,
                             check=True).stdout
    counts = {}
    for line in listing.splitlines():
        match = re.match(r"[0-9a-f]+\s+[0-9a-f]+\s+(R_X86_64_\w+)", line)
        if match:
            counts[match.group(1)] = counts.get(match.group(1), 0) + 1
    return counts


# The objects whose machine code is compared: the row kernels, and what runs a step around them
# (the plan, the claiming of its pieces, the kernel's choice), once a piece of rows.
CODE_GROUPS = (
    ("row kernels (stencil_<isa>.cpp.o)", "CMakeFiles/medium_*.dir/src/medium/stencil_*.cpp.o"),
    ("a step around them (stencil, step_plan, parallel_step, kernel_catalogue)",
     "CMakeFiles/medium_cube.dir/src/medium/*.cpp.o"),
)
DRIVER_OBJECTS = ("stencil.cpp.o", "step_plan.cpp.o", "parallel_step.cpp.o",
                  "kernel_catalogue.cpp.o")


def object_symbols(objects):
    """The functions defined in these objects, mangled."""
    symbols = set()
    for obj in objects:
        listing = subprocess.run(["nm", "--defined-only", str(obj)], capture_output=True,
                                 text=True, check=True).stdout
        for line in listing.splitlines():
            fields = line.split()
            if len(fields) == 3 and fields[1] in "tTwW":
                symbols.add(fields[2])
    return symbols


def group_objects(build, pattern):
    objects = sorted(build.glob(pattern))
    if "medium_cube" in pattern:
        return [obj for obj in objects if obj.name in DRIVER_OBJECTS]
    return [obj for obj in objects if "reference" not in obj.name]


def disassembled_functions(binary):
    listing = subprocess.run(["objdump", "-d", "-w", "--no-show-raw-insn", binary],
                             capture_output=True, text=True, check=True).stdout
    functions = {}
    name = None
    for line in listing.splitlines():
        header = re.match(r"[0-9a-f]+ <(.+)>:$", line)
        if header:
            name = header.group(1)
            functions[name] = []
        elif name and re.match(r"\s+[0-9a-f]+:\t", line):
            functions[name].append(line.split("\t", 1)[1].strip())
    return functions


def kernel_code(binary, symbols, functions):
    """What the kernels' instructions in binary reach through the PLT or GOT, and their stream
    with addresses left out (to compare two binaries)."""
    ranges = section_ranges(binary)
    found = {"functions": 0, "instructions": 0, "calls": 0, "plt_calls": 0, "got_refs": 0,
             "indirect": 0, "plt_targets": set()}
    stream = []
    for name in sorted(symbols):
        code = functions.get(name)
        if code is None:
            continue
        found["functions"] += 1
        for instruction in code:
            found["instructions"] += 1
            mnemonic = instruction.split()[0]
            if mnemonic.startswith("call"):
                found["calls"] += 1
            if "@plt" in instruction:
                found["plt_calls"] += 1
                found["plt_targets"].add(re.search(r"<(.+)@plt>", instruction).group(1))
            if re.match(r"(call|jmp)\w*\s+\*", instruction):
                found["indirect"] += 1
            target = re.search(r"#\s*([0-9a-f]+)", instruction)
            if target and any(begin <= int(target.group(1), 16) < end
                              for _, begin, end in ranges):
                found["got_refs"] += 1
            stream.append(re.sub(r"-?0x[0-9a-f]+\(%rip\)|[0-9a-f]{4,}|<[^>]*>|#.*", "",
                                 instruction))
    return found, stream


def code_evidence(build):
    """Per group of objects: what its functions reach through the PLT or GOT in the module's
    _cube and in step_bench, and whether both hold the same instructions."""
    module = next((build / "python" / "wave_medium").glob("_cube*.so"))
    binaries = (module, build / "bench" / "step_bench")
    functions = {binary: disassembled_functions(str(binary)) for binary in binaries}
    relocations = {binary: relocation_counts(str(binary)) for binary in binaries}
    groups = []
    for label, pattern in CODE_GROUPS:
        symbols = object_symbols(group_objects(build, pattern))
        rows = []
        streams = []
        for binary in binaries:
            found, stream = kernel_code(str(binary), symbols, functions[binary])
            streams.append(stream)
            rows.append((binary.name, found))
        groups.append((label, rows, streams[0] == streams[1]))
    whole = [(binary.name, relocations[binary].get("R_X86_64_JUMP_SLOT", 0),
              relocations[binary].get("R_X86_64_GLOB_DAT", 0)) for binary in binaries]
    return groups, whole


# ---- The run ----


def ratio_rows(rounds, frames):
    rows = []

    def add(label, python, cpp, target=""):
        ratios = [p / c for p, c in zip(python, cpp) if p and c]
        if ratios:
            rows.append((label, statistics.median(python), statistics.median(cpp),
                         statistics.median(ratios), ratios, target))

    cpp = [r["cpp"] for r in rounds]
    step = [c["StepMedium"] for c in cpp]
    for depth, name in ((1, "single steps"), (None, "default sweeps")):
        key = f"run{depth}"
        per_frame = [1e3 * r[key]["advance_s"] / frames for r in rounds]
        add(f"advance({frames}), {name}: per frame / StepMedium", per_frame, step, "<= 1.03")
        if "recorder" in rounds[0]:
            recorded = [1e3 * (r["recorder"][key] - r["recorder"]["start"]) / frames
                        for r in rounds]
            add(f"advance({frames}), {name}: per frame / recorder's frames", per_frame,
                recorded, "")
    add("step() 624^3 / StepMedium", [r["step"]["step624"]["mean_ms"] for r in rounds], step,
        "about 1")
    add("step() 256^3 / StepCube/256", [r["step"]["step256"]["mean_ms"] for r in rounds],
        [c["StepCube"] for c in cpp], "about 1")
    if rounds[0]["runNone"].get("picture"):
        add("picture() / DrawFrame", [r["runNone"]["picture"]["mean_ms"] for r in rounds],
            [c["DrawFrame"] for c in cpp], "<= 1.1")
    return rows


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--threads", type=int, default=len(os.sched_getaffinity(0)),
                        help="threads for both sides (default: every CPU this process may use)")
    parser.add_argument("--kernel", help="kernel for both sides (default: the widest)")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of every job (default 3)")
    parser.add_argument("--frames", type=int, default=100,
                        help="frames each Python run and recorder run advance (default 100)")
    parser.add_argument("--medium-steps", type=int, default=30,
                        help="timed step() calls on 624^3 (default 30)")
    parser.add_argument("--cube-steps", type=int, default=300,
                        help="timed step() calls on 256^3 (default 300)")
    parser.add_argument("--pictures", type=int, default=30,
                        help="timed picture() calls (default 30; 0 leaves them out)")
    parser.add_argument("--cpp-min-time", type=float, default=3.0,
                        help="step_bench's --benchmark_min_time, seconds (default 3)")
    parser.add_argument("--no-recorder", action="store_true",
                        help="leave out the recorder's runs")
    parser.add_argument("--build", type=Path, default=REPO / "build",
                        help="the build folder (default: build/ of this repository)")
    parser.add_argument("--child", help=argparse.SUPPRESS)
    parser.add_argument("--depth", type=int, help=argparse.SUPPRESS)
    parser.add_argument("--views", action="store_true", help=argparse.SUPPRESS)
    return parser.parse_args()


def main():
    args = parse_arguments()
    if args.child:
        result = child_step(args) if args.child == "step" else child_run(args)
        print(json.dumps(result))
        return
    import wave_medium

    args.kernel = args.kernel or wave_medium.kernels()[-1]
    if args.kernel not in wave_medium.kernels():
        raise SystemExit(f"--kernel {args.kernel}: this processor runs {wave_medium.kernels()}")
    build = args.build.resolve()
    jobs = [
        ("cpp", lambda: programs_benchmarks(args, build)),
        ("run1", lambda: child(args, "run", ["--depth", "1", "--views", "--pictures", "0"])),
        ("runNone", lambda: child(args, "run", [])),
        ("step", lambda: child(args, "step", [])),
    ]
    if not args.no_recorder:
        jobs += [("recorder.start", lambda: recorder_seconds(args, build, 0, None)),
                 ("recorder.run1", lambda: recorder_seconds(args, build, args.frames, 1)),
                 ("recorder.runNone",
                  lambda: recorder_seconds(args, build, args.frames, None))]
    print(f"processor: {processor()}")
    print(f"kernel {args.kernel}, {args.threads} threads, {args.rounds} rounds, "
          f"{args.frames} frames a run", flush=True)
    watch = MachineWatch()
    rounds = []
    for index in range(args.rounds):
        result = {}
        for name, job in jobs if index % 2 == 0 else reversed(jobs):
            print(f"  round {index + 1}: {name}", file=sys.stderr, flush=True)
            if "." in name:
                group, key = name.split(".")
                result.setdefault(group, {})[key] = job()
            else:
                result[name] = job()
        rounds.append(result)
    steal, queue = watch.finish()
    evidence, relocations = code_evidence(build)

    print(f"steal (st) over the run: {steal:.2f} % of all CPU time; run queue (procs_running, "
          f"each second): min {min(queue, default=0)}, median "
          f"{statistics.median(queue) if queue else 0:g}, max {max(queue, default=0)}")
    print()
    print(f"{'measure':<60} {'Python ms':>10} {'C++ ms':>9} {'ratio':>7}  rounds  target")
    for label, python, cpp, ratio, ratios, target in ratio_rows(rounds, args.frames):
        each = " ".join(f"{r:.3f}" for r in ratios)
        print(f"{label:<60} {python:>10.2f} {cpp:>9.2f} {ratio:>7.3f}  [{each}]  {target}")
    print("(medians over the rounds; the ratio is the median of each round's own ratio)")
    last = rounds[-1]
    print()
    print(f"sweep depth of the default run: {last['runNone']['sweep_depth']}; huge pages under "
          f"step()'s 624^3 arrays: {100 * last['step']['huge_pages_624']:.0f} %")
    if last["runNone"].get("picture"):
        cpp = [r["cpp"] for r in rounds]
        draw = statistics.median(c["DrawFrame"] for c in cpp)
        sdl = statistics.median(c["SurfaceToRgb/SDL_GetRGB"] for c in cpp)
        masks = statistics.median(c["SurfaceToRgb/masks"] for c in cpp)
        picture = statistics.median(r["runNone"]["picture"]["mean_ms"] for r in rounds)
        print(f"picture() {picture:.2f} ms against DrawFrame {draw:.2f} ms + surfaceToRgb "
              f"{masks:.2f} ms (masks, all threads) = {draw + masks:.2f} ms, "
              f"{(draw + masks) / draw:.3f} x; SDL_GetRGB a pixel on one thread would take "
              f"{sdl:.2f} ms ({(draw + sdl) / draw:.3f} x)")
        print(f"picture() at frame 0 without the hostile block: "
              f"{last['runNone']['picture_frame0']['mean_ms']:.2f} ms")
    views = last["run1"]["views"]
    print()
    print(f"views: taking run.current_field {views['take_us_median']:.1f} us (median, min "
          f"{views['take_us_min']:.1f}); taking both and summing a plane of each: VmRSS "
          f"{views['rss_growth_kb']:+d} kB, VmHWM {views['hwm_growth_kb']:+d} kB (a copy: "
          f"{FIELD_BYTES // 1024} kB); process VmRSS {views['rss_kb'] // 1024} MB")
    print(f"  current_field's data is {views['current_is']}, other_field's {views['other_is']}; "
          f"shares_memory {views['shares_memory']}, writeable {views['writeable']}, owndata "
          f"{views['owndata']}; after one more frame current_field is the old other_field: "
          f"{views['after_one_frame_current_was_other']}")
    print()
    print("machine code, from objdump -d and readelf -r:")
    for label, rows, same in evidence:
        print(f"  {label}: the same instructions, addresses aside, in both: {same}")
        for name, found in rows:
            targets = ", ".join(sorted(found["plt_targets"])) or "none"
            print(f"    {name}: {found['functions']} functions, {found['instructions']} "
                  f"instructions, {found['calls']} calls, {found['plt_calls']} through the PLT "
                  f"({targets}), {found['indirect']} indirect calls or jumps, "
                  f"{found['got_refs']} operands in the GOT or PLT")
    for name, jump_slots, glob_dat in relocations:
        print(f"  {name}, whole file: {jump_slots} JUMP_SLOT (PLT) and {glob_dat} GLOB_DAT (GOT) "
              f"relocations")

if __name__ == "__main__":
    main()
