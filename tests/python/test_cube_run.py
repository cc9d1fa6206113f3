"""wave_medium.Cube on small cubes: advance() bit for bit what step() gives with the roles
exchanged, at every depth and on every kernel, with sources and reversals; the caller's arrays
stepped in place and kept alive; the faults refused before a cell is written; another thread's
call and Ctrl+C while a cube steps; the pulse example against d'Alembert's solution. Needs none
of the medium's memory."""
import gc
import os
import re
import signal
import subprocess
import sys
import threading
import time
import weakref

import numpy
import pytest

import wave_medium
from conftest import PYTHON_DIR, bits, randomCube

SIZES = [3, 4, 5, 8, 17, 34, 67]
DEPTHS = [None, 1, 2, 3, 4, 8]


@pytest.fixture(autouse=True)
def threadsKept():
    before = wave_medium.threads()
    yield
    wave_medium.set_threads(before)


def moderateCube(n, seed):
    """Cells in [-1, 1): unlike hostile cells they stay finite over many steps, so that every
    step still has bits to differ in."""
    generator = numpy.random.default_rng(seed)
    return generator.uniform(-1.0, 1.0, (n, n, n)).astype(numpy.float32)


def applySource(current, other, source, step):
    """The source's impulses of the cube's step, as NumPy adds them: each sum in float64,
    rounded once to float32; NaN leaves a cell alone."""
    index = step - source.start
    if not 0 <= index < source.steps:
        return
    z, y, x = source.corner
    dz, dy, dx = source.impulses.shape[1:]
    impulse = source.impulses[index]
    given = ~numpy.isnan(impulse)
    for level, sign in ((current, 1.0), (other, -1.0)):
        block = level[z:z + dz, y:y + dy, x:x + dx]
        block[given] = (block[given].astype(numpy.float64) + sign * impulse[given]).astype(
            numpy.float32)


def referenceRun(current, other, schedule, source=None, kernel=None, read=None):
    """The schedule (step counts, and "r" for a reversal) by step() on copies, the roles exchanged
    before each step as the medium's rule says; answers (current, other). read, if given, is
    called with the current level as each step begins, before its source."""
    current, other, done = current.copy(), other.copy(), 0
    for item in schedule:
        if item == "r":
            current, other = other, current
            continue
        for _ in range(item):
            if read is not None:
                read(current)
            if source is not None:
                applySource(current, other, source, done)
            current, other = other, current
            wave_medium.step(current, other, kernel=kernel)
            done += 1
    return current, other


def cubeRun(current, other, schedule, depth=None, source=None, kernel=None):
    cube = wave_medium.Cube(current, other, kernel=kernel)
    for item in schedule:
        if item == "r":
            cube.reverse()
        else:
            cube.advance(item, depth=depth, source=source)
    return cube


def blockSource(n, seed, steps, start):
    """Impulses on a box inside the cube whose three sides differ, a fifth of its cells left
    alone each step."""
    generator = numpy.random.default_rng(seed)
    shape = [max(1, min(n - 2, side)) for side in (n // 2, n // 3, n - 2)]
    corner = [int(generator.integers(1, n - 1 - side + 1)) for side in shape]
    impulses = generator.uniform(-20.0, 20.0, (steps, *shape))
    impulses[generator.integers(0, 5, impulses.shape) == 0] = numpy.nan
    return wave_medium.Source(corner, impulses, start=start)


# Step counts and reversals: several calls, a reversal between steps, two in a row, none at all.
SCHEDULES = [[7], [3, "r", 5], [2, "r", "r", 9, "r", 1], [0, 11]]


# The sweeps' tiles follow the thread count: one thread, a few, and every hardware thread (on
# the largest cube and the widest kernel only, as teams of many threads start slowly on a busy
# host).
CASES = [(kernel, n, threads) for kernel in wave_medium.kernels() for n in SIZES
         for threads in (1, 5)] + [(wave_medium.kernels()[-1], 67, None)]


@pytest.mark.parametrize("kernel, n, threads", CASES)
def testAdvanceIsStepsWithTheRolesExchanged(kernel, n, threads):
    if threads is not None:
        wave_medium.set_threads(threads)
    current, other = moderateCube(n, seed=n), moderateCube(n, seed=100 + n)
    sources = [None, blockSource(n, seed=n, steps=6, start=2)]
    for schedule in SCHEDULES:
        for source in sources:
            want = referenceRun(current, other, schedule, source)
            for depth in DEPTHS:
                context = (schedule, source, depth)
                cube = cubeRun(current.copy(), other.copy(), schedule, depth, source, kernel)
                assert numpy.array_equal(bits(cube.current), bits(want[0])), context
                assert numpy.array_equal(bits(cube.other), bits(want[1])), context
                assert cube.steps == sum(item for item in schedule if item != "r")


def probeCells(n, source):
    """Corners and faces (cells no step writes), the source's first cell, a cell given twice and a
    few inside."""
    generator = numpy.random.default_rng(n)
    corners = [(z, y, x) for z in (0, n - 1) for y in (0, n - 1) for x in (0, n - 1)]
    faces = [(0, n // 2, n // 3), (n // 2, n - 1, 1), (n - 2, 1, 0)]
    inside = [tuple(int(i) for i in generator.integers(1, n - 1, 3)) for _ in range(5)]
    return corners + faces + [tuple(source.corner)] + inside + [inside[0]]


def readings(cells, column):
    """What probes and slice_x read from a level, as referenceRun's read appends them."""
    probes, slices = [], []
    z, y, x = numpy.array(cells).T

    def read(current):
        probes.append(current[z, y, x].copy())
        slices.append(current[:, :, column].copy())
    return probes, slices, read


PROBE_SCHEDULE = [4, "r", 6, "r", "r", 9, 0, 3]
PROBE_CASES = [(kernel, n, threads) for kernel in wave_medium.kernels() for n in (3, 5, 8, 17)
               for threads in (1, 5)]


@pytest.mark.parametrize("kernel, n, threads", PROBE_CASES)
def testProbesAndSlicesAreTheLevelsAsEachStepBegan(kernel, n, threads):
    # The source's block crosses the slice's column and a probe: a read after the source, or
    # from the other level, would differ there.
    wave_medium.set_threads(threads)
    current, other = moderateCube(n, seed=n), moderateCube(n, seed=200 + n)
    source = blockSource(n, seed=n, steps=8, start=2)
    cells = probeCells(n, source)
    for column in sorted({0, n // 2, n - 1, source.corner[2]}):
        probes, slices, read = readings(cells, column)
        want = referenceRun(current, other, PROBE_SCHEDULE, source, read=read)
        for depth in (1, 2, 4, 8):
            cube = wave_medium.Cube(current.copy(), other.copy(), kernel=kernel)
            gotProbes, gotSlices = [], []
            for item in PROBE_SCHEDULE:
                if item == "r":
                    cube.reverse()
                    continue
                probed, sliced = cube.advance(item, depth=depth, source=source, probes=cells,
                                              slice_x=column)
                assert probed.shape == (item, len(cells)) and sliced.shape == (item, n, n)
                gotProbes += list(probed)
                gotSlices += list(sliced)
            context = (column, depth)
            assert numpy.array_equal(bits(numpy.array(gotProbes)), bits(numpy.array(probes))), \
                context
            assert numpy.array_equal(bits(numpy.array(gotSlices)), bits(numpy.array(slices))), \
                context
            assert numpy.array_equal(bits(cube.current), bits(want[0])), context
            assert numpy.array_equal(bits(cube.other), bits(want[1])), context


def testAdvanceAnswersWhatWasAskedFor():
    n = 7
    cube = wave_medium.Cube(moderateCube(n, 1), moderateCube(n, 2))
    assert cube.advance(2) is None
    for answer, shape in ((cube.advance(3, probes=[(1, 2, 3), (0, 0, 6)]), (3, 2)),
                          (cube.advance(3, probes=numpy.array([[1, 2, 3]])), (3, 1)),
                          (cube.advance(2, probes=[]), (2, 0)),
                          (cube.advance(0, probes=[(1, 1, 1)]), (0, 1)),
                          (cube.advance(4, slice_x=6), (4, n, n)),
                          (cube.advance(0, slice_x=0), (0, n, n))):
        assert isinstance(answer, numpy.ndarray) and answer.shape == shape
        assert answer.dtype == numpy.float32 and answer.flags.c_contiguous
    probed, sliced = cube.advance(2, probes=[(3, 3, 3)], slice_x=3)
    assert probed.shape == (2, 1) and sliced.shape == (2, n, n)
    # The probe is the slice's cell [z, y] of its column.
    assert numpy.array_equal(bits(probed[:, 0]), bits(sliced[:, 3, 3]))
    assert cube.steps == 16


@pytest.mark.parametrize("depth", [1, 4, 8])
def testHostileCellsGiveTheSameBits(depth):
    # Subnormal, huge and cancelling cells: a kernel or a sweep that summed or rounded
    # otherwise would differ within a few steps.
    n = 33
    current, other = randomCube(n, seed=21), randomCube(n, seed=22)
    want = referenceRun(current, other, [5, "r", 4])
    cube = cubeRun(current.copy(), other.copy(), [5, "r", 4], depth)
    assert numpy.array_equal(bits(cube.current), bits(want[0]))
    assert numpy.array_equal(bits(cube.other), bits(want[1]))


def testStepsInPlaceOnTheCallersArrays():
    n = 9
    first, second = moderateCube(n, 1), moderateCube(n, 2)
    cube = wave_medium.Cube(first, second)
    assert cube.current is first and cube.other is second
    cube.advance(1)
    # The roles exchange, then other is overwritten: the caller's first array holds the new level.
    assert cube.current is second and cube.other is first
    cube.reverse()
    assert cube.current is first and cube.other is second
    cube.advance(0)
    assert cube.steps == 1 and cube.current is first


def testKeepsTheArraysAlive():
    n = 9
    first, second = moderateCube(n, 1), moderateCube(n, 2)
    want = referenceRun(first, second, [4])
    alive = weakref.ref(first)
    cube = wave_medium.Cube(first, second)
    del first, second
    gc.collect()
    assert alive() is not None
    cube.advance(4)
    assert numpy.array_equal(bits(cube.current), bits(want[0]))
    del cube
    gc.collect()
    assert alive() is None


def testSourceAtCellsIsTheBlockThatBoundsThem():
    n = 12
    cells = [(2, 3, 4), (5, 3, 9), (4, 8, 4)]
    values = numpy.array([[1.5, -2.0, 3.25], [0.5, numpy.nan, -7.0], [4.0, 1.0, 2.0]])
    listed = wave_medium.Source.at_cells(cells, values, start=1)
    assert listed.corner == (2, 3, 4) and listed.impulses.shape == (3, 4, 6, 6)
    current, other = moderateCube(n, 5), moderateCube(n, 6)
    want = referenceRun(current, other, [6], listed)
    for depth in (1, 4):
        cube = cubeRun(current.copy(), other.copy(), [6], depth, listed)
        assert numpy.array_equal(bits(cube.current), bits(want[0]))
        assert numpy.array_equal(bits(cube.other), bits(want[1]))
    # One value a step for every cell, and the cells named as an array.
    same = wave_medium.Source.at_cells(numpy.array(cells), [1.0, 2.0])
    assert numpy.array_equal(same.impulses[1, 0, 0, 0], 2.0)
    assert numpy.isnan(same.impulses[1, 0, 0, 1])
    with pytest.raises(ValueError, match="twice"):
        wave_medium.Source.at_cells([(2, 2, 2), (2, 2, 2)], [1.0])


def testSphericalSourceIsTheMediumsBlock():
    source = wave_medium.spherical_source(64, steps=3)
    assert source.corner == (8, 8, 8) and source.impulses.shape == (3, 48, 48, 48)
    full = wave_medium.spherical_source(624, steps=2)
    assert full.corner == (288, 288, 288)
    # The centre cell at frame 0: cos(0) * profile(0.001) * 9, and NaN beyond the ball's radius.
    assert full.impulses[0, 24, 24, 24] == pytest.approx(9.0 * 0.99999982, rel=1e-7)
    assert numpy.isnan(full.impulses[0, 0, 0, 0])
    for n, steps in ((49, 1), (64, -1), (64, 482)):
        with pytest.raises(ValueError):
            wave_medium.spherical_source(n, steps=steps)
    assert wave_medium.spherical_source(64, steps=481).steps == 481


def nativeFloat32Dtypes():
    native = numpy.dtype(numpy.float32)
    return [
        ("with metadata", numpy.dtype(numpy.float32, metadata={"unit": "m"})),
        ("'<f4' of a new descriptor", native.newbyteorder("=")),
        ("'f4'", numpy.dtype("f4")),
    ]


@pytest.mark.parametrize("dtype", [case[1] for case in nativeFloat32Dtypes()],
                         ids=[case[0] for case in nativeFloat32Dtypes()])
def testEveryNativeFloat32IsTaken(dtype):
    n = 6
    current, other = moderateCube(n, 3), moderateCube(n, 4)
    want = referenceRun(current, other, [1])
    stepped = other.copy()
    wave_medium.step(current, stepped)
    given = current.astype(dtype), other.astype(dtype)
    wave_medium.step(*given)
    assert numpy.array_equal(bits(given[1]), bits(stepped))
    cube = wave_medium.Cube(current.astype(dtype), other.astype(dtype))
    cube.advance(1)
    assert numpy.array_equal(bits(cube.other), bits(want[1]))


def testByteSwappedFloat32IsRefusedByName():
    swapped = numpy.dtype(numpy.float32).newbyteorder("S")
    for make in (lambda a, b: wave_medium.step(a, b), wave_medium.Cube):
        current = moderateCube(5, 1).astype(swapped)
        other = moderateCube(5, 2)
        with pytest.raises(TypeError, match="byte-swapped " + swapped.str):
            make(current, other)
        with pytest.raises(TypeError, match="other .*byte-swapped"):
            make(other.copy(), current)


def sharedBufferViews():
    buffer = numpy.zeros(64 + 10, numpy.float32)
    return buffer[:64].reshape(4, 4, 4), buffer[10:74].reshape(4, 4, 4)


def readOnly(which):
    arrays = [moderateCube(5, 1), moderateCube(5, 2)]
    arrays[which].setflags(write=False)
    return tuple(arrays)


# (case, make (current, other), exception, words the message names)
CUBE_FAULTS = [
    ("current float64", lambda: (numpy.zeros((5, 5, 5)), moderateCube(5, 1)), TypeError,
     "current must have dtype float32"),
    ("other a list", lambda: (moderateCube(5, 1), moderateCube(5, 2).tolist()), TypeError,
     "other must be a numpy.ndarray"),
    ("(4, 4, 5)", lambda: (numpy.zeros((4, 4, 5), numpy.float32),) * 2, ValueError, "shape"),
    ("n=2", lambda: (moderateCube(2, 1), moderateCube(2, 2)), ValueError, "n >= 3"),
    ("shapes differ", lambda: (moderateCube(5, 1), moderateCube(4, 2)), ValueError, "one shape"),
    ("Fortran order", lambda: (moderateCube(5, 1), numpy.asfortranarray(moderateCube(5, 2))),
     ValueError, "other must be C-contiguous"),
    ("overlapping views", sharedBufferViews, ValueError, "overlap"),
    ("read-only current", lambda: readOnly(0), ValueError, "current is read-only"),
    ("read-only other", lambda: readOnly(1), ValueError, "other is read-only"),
]


@pytest.mark.parametrize("make, fault, words", [case[1:] for case in CUBE_FAULTS],
                         ids=[case[0] for case in CUBE_FAULTS])
def testCubeFaultsAreRefused(make, fault, words):
    current, other = make()
    before = [numpy.array(a, copy=True) for a in (current, other)]
    with pytest.raises(fault, match=words):
        wave_medium.Cube(current, other)
    for was, now in zip(before, (current, other)):
        assert numpy.array(now).tobytes() == was.tobytes()


def testArraysAnotherCubeStepsAreRefusedUntilItGoes():
    n = 8
    first, second, third = moderateCube(n, 1), moderateCube(n, 2), moderateCube(n, 3)
    cube = wave_medium.Cube(first, second)
    for current, other, name in ((third, second, "other"), (first, third, "current"),
                                 (second[:, :, :].view(), third, "current")):
        with pytest.raises(ValueError, match=name + " shares memory with an array that another"):
            wave_medium.Cube(current, other)
    with pytest.raises(ValueError, match="another cube"):
        wave_medium.Cube(third, first.reshape(-1)[:n ** 3].reshape(n, n, n))
    # Two cubes at once, each its own.
    fourth = moderateCube(n, 4)
    want = [referenceRun(first, second, [3]), referenceRun(third, fourth, [5])]
    beside = wave_medium.Cube(third, fourth)
    cube.advance(3)
    beside.advance(5)
    assert numpy.array_equal(bits(cube.current), bits(want[0][0]))
    assert numpy.array_equal(bits(beside.other), bits(want[1][1]))
    del cube
    gc.collect()
    wave_medium.Cube(first, second).advance(1)


def outsideSource(corner, shape):
    return wave_medium.Source(corner, numpy.ones((2, *shape)))


class NotASource:
    corner = (1, 1, 1)
    impulses = numpy.ones((1, 1, 1, 1), numpy.float32)
    start = 0


# (case, advance's keyword arguments, exception, words the message names)
ADVANCE_FAULTS = [
    ("steps below 0", dict(steps=-1), ValueError, "steps=-1"),
    ("steps a float", dict(steps=2.0), TypeError, "steps must be an int"),
    ("steps past 2**63", dict(steps=2 ** 63), ValueError, "steps="),
    ("depth 0", dict(steps=1, depth=0), ValueError, "depth=0"),
    ("depth 9", dict(steps=1, depth=9), ValueError, "depth=9"),
    ("depth a string", dict(steps=1, depth="4"), TypeError, "depth must be an int"),
    ("source on the face", dict(steps=1, source=outsideSource((0, 2, 2), (2, 2, 2))),
     ValueError, "source: its block at \\(0, 2, 2\\)"),
    ("source past the face", dict(steps=1, source=outsideSource((2, 2, 6), (2, 2, 2))),
     ValueError, "interior, cells 1 to 6"),
    ("source not a Source", dict(steps=1, source=[1.0]), TypeError, "source must be"),
    ("source starting past 2**62", dict(steps=1, source=wave_medium.Source(
        (1, 1, 1), numpy.ones((1, 1, 1, 1)), start=2 ** 62 + 1)), ValueError, "source.start="),
    ("source of float32 impulses", dict(steps=1, source=NotASource()), TypeError,
     "source.impulses"),
    ("probe past the last plane", dict(steps=1, probes=[(1, 1, 1), (8, 2, 3)]), ValueError,
     "probes\\[1\\] = \\(8, 2, 3\\) lies outside the cube, whose indices are 0 to 7"),
    ("probe below 0", dict(steps=1, probes=[(2, -1, 3)]), ValueError, "probes\\[0\\] = \\(2, -1"),
    ("probe past 2**63", dict(steps=1, probes=[(1, 1, 2 ** 64)]), ValueError, "lies outside"),
    ("probe of two indices", dict(steps=1, probes=[(1, 1)]), TypeError,
     "probes\\[0\\] = \\(1, 1\\): give a cell \\(z, y, x\\) of three ints"),
    ("probe of four indices", dict(steps=1, probes=[(1, 1, 1, 1)]), TypeError, "three ints"),
    ("probe of floats", dict(steps=1, probes=[(1, 1, 1), (1.0, 2, 3)]), TypeError,
     "probes\\[1\\]"),
    ("probe a string", dict(steps=1, probes=["123"]), TypeError, "three ints"),
    ("probe a number", dict(steps=1, probes=[5]), TypeError, "three ints"),
    ("probes one cell", dict(steps=1, probes=(1, 2, 3)), TypeError, "probes\\[0\\] = 1"),
    ("probes a number", dict(steps=1, probes=5), TypeError, "probes must be a sequence"),
    ("slice_x past the last column", dict(steps=1, slice_x=8), ValueError,
     "slice_x=8: not a column of the cube, whose indices are 0 to 7"),
    ("slice_x below 0", dict(steps=1, slice_x=-1), ValueError, "slice_x=-1"),
    ("slice_x a float", dict(steps=1, slice_x=3.0), TypeError, "slice_x must be an int"),
    ("a good slice beside a bad probe", dict(steps=1, probes=[(9, 0, 0)], slice_x=2),
     ValueError, "probes\\[0\\]"),
]


@pytest.mark.parametrize("arguments, fault, words", [case[1:] for case in ADVANCE_FAULTS],
                         ids=[case[0] for case in ADVANCE_FAULTS])
def testAdvanceFaultsAreRefusedBeforeACellIsWritten(arguments, fault, words):
    n = 8
    first, second = moderateCube(n, 1), moderateCube(n, 2)
    before = first.tobytes() + second.tobytes()
    cube = wave_medium.Cube(first, second)
    with pytest.raises(fault, match=words):
        cube.advance(**arguments)
    assert cube.steps == 0 and cube.current is first
    assert first.tobytes() + second.tobytes() == before


def testDepthFromTheEnvironment(monkeypatch):
    n = 8
    first, second = moderateCube(n, 1), moderateCube(n, 2)
    want = referenceRun(first, second, [6])
    cube = wave_medium.Cube(first, second)
    monkeypatch.setenv("WAVE_MEDIUM_SWEEP", "3")
    cube.advance(6)
    assert numpy.array_equal(bits(cube.other), bits(want[1]))
    monkeypatch.setenv("WAVE_MEDIUM_SWEEP", "0")
    with pytest.raises(ValueError, match="WAVE_MEDIUM_SWEEP=0"):
        cube.advance(1)
    assert cube.steps == 6


def testArrayMadeReadOnlyLaterIsRefused():
    first, second = moderateCube(6, 1), moderateCube(6, 2)
    cube = wave_medium.Cube(first, second)
    second.setflags(write=False)
    before = first.tobytes()
    with pytest.raises(ValueError, match="other is read-only"):
        cube.advance(1)
    assert first.tobytes() == before and cube.steps == 0


def stepUntilInterrupted(cube, probe, advance=lambda cube: cube.advance(10 ** 12, depth=2)):
    """Runs advance(cube) on this (the main) thread while probe runs on another once the cube has
    stepped; probe's Ctrl+C ends the advance. Answers what probe answered."""
    answers = {}

    def watch():
        try:
            while cube.steps == 0:  # the steps counter answers while the cube runs
                time.sleep(0.001)
            answers.update(probe())
        finally:
            signal.raise_signal(signal.SIGINT)

    watcher = threading.Thread(target=watch)
    before = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        watcher.start()
        with pytest.raises(KeyboardInterrupt):
            advance(cube)
    finally:
        watcher.join()
        signal.signal(signal.SIGINT, before)
    return answers


def testAnotherThreadsCallIsRefusedWhileTheCubeSteps():
    first, second = moderateCube(40, 1), moderateCube(40, 2)
    cube = wave_medium.Cube(first, second)
    calls = {
        "advance": lambda: cube.advance(1),
        "reverse": cube.reverse,
        "current": lambda: cube.current,
        "other": lambda: cube.other,
    }

    def probe():
        refused = {}
        for name, call in calls.items():
            try:
                call()
                refused[name] = "answered"
            except RuntimeError as error:
                refused[name] = str(error)
        return refused

    refused = stepUntilInterrupted(cube, probe)
    assert refused == {name: "the cube is busy in another thread" for name in calls}


def testCtrlCStopsBetweenSweepsWithWholeLevels():
    n = 40
    first, second = moderateCube(n, 1), moderateCube(n, 2)
    start = first.copy(), second.copy()
    cube = wave_medium.Cube(first, second)
    stepUntilInterrupted(cube, dict)
    assert 0 < cube.steps < 10 ** 12
    # Whole levels, as many steps as the counter says.
    want = referenceRun(*start, [cube.steps])
    assert numpy.array_equal(bits(cube.current), bits(want[0]))
    assert numpy.array_equal(bits(cube.other), bits(want[1]))
    stopped = cube.steps
    cube.advance(3)  # and the cube goes on
    assert cube.steps == stopped + 3


def testCtrlCWithProbesAndSlicesLeavesWholeLevels():
    n = 40
    first, second = moderateCube(n, 1), moderateCube(n, 2)
    start = first.copy(), second.copy()
    cube = wave_medium.Cube(first, second)
    # The rows of 10**6 steps, 4 MB, are made before the first step; Ctrl+C drops them.
    stepUntilInterrupted(cube, dict,
                         lambda cube: cube.advance(10 ** 6, depth=2, probes=[(20, 20, 20)]))
    stopped = cube.steps
    assert 0 < stopped < 10 ** 6
    want = referenceRun(*start, [stopped])
    assert numpy.array_equal(bits(cube.current), bits(want[0]))
    assert numpy.array_equal(bits(cube.other), bits(want[1]))
    # The next call reads on from the level the interrupted one left.
    probed, sliced = cube.advance(3, probes=[(20, 20, 20)], slice_x=20)
    assert numpy.array_equal(bits(probed[0]), bits(want[0][20, 20, 20:21]))
    assert numpy.array_equal(bits(sliced[0]), bits(want[0][:, :, 20]))
    assert cube.steps == stopped + 3


def testPulseExampleAgainstDAlembert(capsys):
    example = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "pulse.py")
    done = subprocess.run([sys.executable, example], env=dict(os.environ, PYTHONPATH=PYTHON_DIR or ""),
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    line = done.stdout.strip()
    with capsys.disabled():
        print(f"\nexamples/pulse.py: {line}")
    error = float(re.match(r"L2 error after 60 steps: ([0-9.]+) %", line).group(1))
    # The scheme's dispersion on a pulse of 4 cells' width: a few per cent, never more.
    assert 1.0 < error < 5.0, line
