"""The module's run against the recorder's files of the same run: pictures pixel for pixel,
the data file's slices and axis, the frames' state, and the whole level at frame 600 bit for
bit, on every kernel, by frames() with sweeps and by advance() in single steps.

One recorder run (its default kernel and sweeps) and one module run per kernel, each to frame
600 with r pressed at 540 and 560: the source stops after 480, r at 540 reverses time, r at
560 again, and frame 576 once more."""
import os
import shutil
import subprocess

import h5py
import numpy
import pytest

import wave_medium
from conftest import readPng

FRAMES = "0-600:40"
SHOWN = list(range(0, 601, 40))
KEYS = "r@540,r@560"
LAST = 600


def expectedState(frame):
    """(source_active, time_direction) of a frame of this run, by the stated rules."""
    flips = sum(1 for turn in (540, 560, 575) if turn < frame)
    return frame <= 480, -1 if flips % 2 else 1


@pytest.fixture(scope="module")
def recording(recorder, tmp_path_factory):
    folder = tmp_path_factory.mktemp("recording")
    data = folder / "run.h5"
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("WAVE_MEDIUM_KERNEL", "WAVE_MEDIUM_SWEEP")}
    done = subprocess.run([recorder, "--frames", FRAMES, "--keys", KEYS, "--out", str(folder),
                           "--data", str(data), "--volume", str(LAST)],
                          env=environment, capture_output=True, text=True, timeout=1800)
    assert done.returncode == 0, done.stderr
    with h5py.File(data, "r") as file:
        assert list(file["frame"]) == SHOWN
        series = {name: numpy.asarray(file[name]) for name in
                  ("slices", "axis", "frame", "time_direction", "source_active")}
    yield folder, data, series
    # pytest keeps its last temporary folders; the level alone is 0.97 GB.
    shutil.rmtree(folder)


def checkFrame(recording, index, number, counter, source_active, time_direction, picture,
                cross_section, axis):
    folder, _, series = recording
    assert number == SHOWN[index]
    assert counter == number
    assert (source_active, time_direction) == expectedState(number)
    assert time_direction == series["time_direction"][index]
    assert source_active == bool(series["source_active"][index])
    png = readPng(folder / f"frame_{number:05d}.png")
    assert picture.shape == png.shape and picture.dtype == numpy.uint8
    differing = numpy.argwhere(numpy.any(picture != png, axis=2))
    assert differing.size == 0, f"frame {number}: {len(differing)} pixels differ, first " \
                                f"(row, column) {differing[0].tolist()}"
    # slices[i, z, y] is the level's [z][y][312], the cross-section's [row y, column z].
    assert numpy.array_equal(cross_section.view(numpy.uint32),
                             series["slices"][index].T.view(numpy.uint32)), number
    assert numpy.array_equal(axis.view(numpy.uint32), series["axis"][index].view(numpy.uint32))


def checkLevel(recording, run):
    _, data, _ = recording
    field = run.current_field
    with h5py.File(data, "r") as file:
        levels, which = file["levels"], list(file["level_frame"]).index(LAST)
        assert levels.shape[1:] == field.shape and levels.dtype == numpy.float32
        for begin in range(0, field.shape[0], 48):
            end = begin + 48
            assert numpy.array_equal(levels[which, begin:end].view(numpy.uint32),
                                     field[begin:end].view(numpy.uint32)), begin


# The widest kernel runs to frame 600, by advance() to frame 480 and frames() from there on,
# with sweeps of 4; the others by advance() in single steps, to frame 120 (every kernel is shown
# to be the literal update in test_cube.py), or to 600 with WAVE_PYTHON_LONG set.
WIDEST = wave_medium.kernels()[-1]
CASES = [(kernel, 4 if kernel == WIDEST else 1) for kernel in wave_medium.kernels()]


def advanceThrough(run, recording, last):
    """Advances run to each shown frame up to last by advance(), checking each."""
    for index, number in enumerate(SHOWN):
        if number > last:
            break
        if number > run.frame:
            keys = ",".join(f"r@{key}" for key in (540, 560) if run.frame <= key < number)
            run.advance(number - run.frame, keys=keys)
        checkFrame(recording, index, run.frame, run.counter, run.source_active,
                    run.time_direction, run.picture(), run.cross_section(), run.axis())


@pytest.mark.parametrize("kernel, depth", CASES, ids=[kernel for kernel, _ in CASES])
def testModuleRunIsTheRecording(recording, kernel, depth):
    last = LAST if kernel == WIDEST or os.environ.get("WAVE_PYTHON_LONG") else 120
    with wave_medium.Run(kernel=kernel, sweep_depth=depth) as run:
        assert (run.kernel, run.sweep_depth) == (kernel, depth)
        if kernel == WIDEST:
            advanceThrough(run, recording, 480)
            frames = run.frames(f"480-{LAST}:40", keys=KEYS, cross_section=True, axis=True)
            shown = SHOWN.index(480)
            for index, frame in enumerate(frames, start=shown):
                checkFrame(recording, index, frame.number, frame.counter, frame.source_active,
                            frame.time_direction, frame.picture, frame.cross_section,
                            frame.axis)
            assert index == len(SHOWN) - 1
        else:
            advanceThrough(run, recording, last)
        assert run.frame == last
        if last == LAST:
            folder = recording[0]
            assert numpy.array_equal(run.picture(), readPng(folder / f"frame_{LAST:05d}.png"))
            checkLevel(recording, run)
