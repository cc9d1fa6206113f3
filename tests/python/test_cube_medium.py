"""wave_medium.Cube on cubes of the medium's size: advance() bit for bit what step() gives with the
roles exchanged, on every kernel and at several depths, with the spherical source and a
reversal; Cube on copies of a run's levels at frame 0 holding the run's levels at frame 480; two
cubes and a run in one process. Each 624^3 level is 0.97 GB, so the tests keep two at a time
where they can and compare checksums, not copies."""
import gc
import hashlib

import numpy
import pytest

import wave_medium
from conftest import bits

N = 624
SCHEDULE = [4, "r", 5]


def digest(*levels):
    hashed = hashlib.blake2b()
    for level in levels:
        hashed.update(memoryview(level))
    return hashed.hexdigest()


def startLevels():
    """The same two moderate levels each time, made in place (no float64 temporaries)."""
    generator = numpy.random.default_rng(624)
    levels = []
    for _ in range(2):
        level = numpy.empty((N, N, N), numpy.float32)
        generator.random(out=level, dtype=numpy.float32)
        level -= numpy.float32(0.5)
        levels.append(level)
    return levels


def sourced(current, other, source, step):
    index = step - source.start
    if not 0 <= index < source.steps:
        return
    z, y, x = source.corner
    side = source.impulses.shape[1]
    impulse = source.impulses[index]
    given = ~numpy.isnan(impulse)
    for level, sign in ((current, 1.0), (other, -1.0)):
        block = level[z:z + side, y:y + side, x:x + side]
        block[given] = (block[given].astype(numpy.float64) + sign * impulse[given]).astype(
            numpy.float32)


@pytest.fixture(scope="module")
def reference():
    """The schedule by step() on the start levels, with the spherical source on its first six
    steps (one of them right after the reversal): the checksum of (current, other)."""
    source = wave_medium.spherical_source(N, steps=6)
    current, other = startLevels()
    done = 0
    for item in SCHEDULE:
        if item == "r":
            current, other = other, current
            continue
        for _ in range(item):
            sourced(current, other, source, done)
            current, other = other, current
            wave_medium.step(current, other)
            done += 1
    return digest(current, other), source


@pytest.mark.parametrize("depth", [None, 1, 4, 8])
@pytest.mark.parametrize("kernel", wave_medium.kernels())
def testAdvanceOnTheMediumsSizeIsStepsWithTheRolesExchanged(reference, kernel, depth):
    want, source = reference
    cube = wave_medium.Cube(*startLevels(), kernel=kernel)
    for item in SCHEDULE:
        if item == "r":
            cube.reverse()
        else:
            cube.advance(item, depth=depth, source=source)
    assert digest(cube.current, cube.other) == want


def testCubeOnARunsStartHoldsTheRunsFrame480():
    run = wave_medium.Run()
    start = run.current_field.copy(), run.other_field.copy()
    kernel = run.kernel
    run.close()
    cube = wave_medium.Cube(*start, kernel=kernel)
    cube.advance(480, source=wave_medium.spherical_source())
    got = digest(cube.current, cube.other)
    del cube, start
    gc.collect()
    with wave_medium.Run(kernel=kernel) as run:
        run.advance(480)
        assert run.frame == 480
        assert digest(run.current_field, run.other_field) == got


def testTwoCubesAndARunInOneProcess():
    n = 33
    generator = numpy.random.default_rng(7)
    arrays = [generator.uniform(-1, 1, (n, n, n)).astype(numpy.float32) for _ in range(4)]
    want = []
    for current, other in (arrays[:2], arrays[2:]):
        current, other = current.copy(), other.copy()
        for _ in range(6):
            current, other = other, current
            wave_medium.step(current, other)
        want.append((bits(current), bits(other)))
    with wave_medium.Run() as run:
        first = wave_medium.Cube(arrays[0], arrays[1])
        second = wave_medium.Cube(arrays[2], arrays[3])
        first.advance(3)
        run.advance(2)
        second.advance(6)
        first.advance(3)
        run.advance(1)
        assert run.frame == 3
        for cube, (current, other) in zip((first, second), want):
            assert numpy.array_equal(bits(cube.current), current)
            assert numpy.array_equal(bits(cube.other), other)
        # The run's levels are its medium's: read-only views, which no cube takes.
        with pytest.raises(ValueError, match="current is read-only.*Run"):
            wave_medium.Cube(run.current_field, numpy.zeros((N, N, N), numpy.float32))
