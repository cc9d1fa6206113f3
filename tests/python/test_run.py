"""wave_medium.Run on the real medium: one run per process, its read-only views of the medium's
memory, the refusals of a closed run and of bad keys, the rules of r, Ctrl+C and threads.
Each run maps the medium's 1.94 GB, so the runs here are few and short; the rules that need
frames 480 to 600 are checked with the recorder's run in test_recorder_match.py."""
import hashlib
import io
import json
import os
import select
import signal
import subprocess
import sys
import threading

import numpy
import pytest

import wave_medium
from conftest import PYTHON_DIR, bits, runPython

CENTRE = 312


def digest(run):
    """A checksum of both levels, as views of the medium (no copy)."""
    hashed = hashlib.sha256()
    hashed.update(memoryview(run.current_field))
    hashed.update(memoryview(run.other_field))
    return hashed.hexdigest()


def pointer(array):
    return array.__array_interface__["data"][0]


def testOneRunAProcessAndANewOneStartsAtFrame0():
    with wave_medium.Run() as run:
        start = digest(run)
        assert (run.frame, run.counter, run.source_active, run.time_direction) == (0, 0, True, 1)
        run.advance(3)
        assert run.frame == 3 and run.counter == 3
        assert digest(run) != start
    assert run.closed
    run = wave_medium.Run()
    try:
        assert (run.frame, run.counter, run.source_active, run.time_direction) == (0, 0, True, 1)
        assert digest(run) == start
        run.advance(3)
    finally:
        run.close()
    run.close()  # twice does nothing
    with wave_medium.Run() as again:
        assert again.frame == 0 and digest(again) == start


def testANewRunTakesOverFromAnIdleOne():
    """A notebook's cell that opens a run, run again: the new run starts at frame 0, and the old
    one is closed, its members refused as a closed run's, naming what closed it."""
    first = wave_medium.Run(sweep_depth=1)
    first.advance(3)
    view = first.current_field
    frames = first.frames("3-6", picture=False)
    second = wave_medium.Run()
    try:
        assert first.closed and not second.closed and "closed" in repr(first)
        assert (second.frame, second.counter, second.source_active) == (0, 0, True)
        for name, call in {"frame": lambda: first.frame, "advance": lambda: first.advance(1),
                           "current_field": lambda: first.current_field,
                           "picture": first.picture, "next": lambda: next(frames),
                           "with": first.__enter__}.items():
            with pytest.raises(ValueError, match="closed: a later Run"):
                call()
        # The old view is the medium's memory, which the new run filled with its start values.
        assert bits(view[CENTRE, CENTRE, CENTRE]) == 0x3727C5AC and view[0, 5, 5] == 0
        first.close()  # closing the old run again leaves the new one open
        first.__exit__(None, None, None)
        assert not second.closed
        # A run that cannot start keeps the open one.
        for bad in ({"sweep_depth": 9}, {"kernel": "avx9"}):
            with pytest.raises(ValueError):
                wave_medium.Run(**bad)
        assert not second.closed
        second.advance(2)
        third = wave_medium.Run()
        assert second.closed and third.frame == 0
        third.close()
        with wave_medium.Run() as fourth:  # after a close, as ever
            assert fourth.frame == 0
    finally:
        second.close()


def testClosedRunRefusesItsMembers():
    run = wave_medium.Run()
    frames = run.frames("0-2")
    run.close()
    calls = {
        "advance": lambda: run.advance(1),
        "current_field": lambda: run.current_field,
        "other_field": lambda: run.other_field,
        "picture": run.picture,
        "cross_section": run.cross_section,
        "axis": run.axis,
        "frames": lambda: run.frames("0-2"),
        "next": lambda: next(frames),
        "frame": lambda: run.frame,
        "counter": lambda: run.counter,
        "source_active": lambda: run.source_active,
        "time_direction": lambda: run.time_direction,
        "kernel": lambda: run.kernel,
        "sweep_depth": lambda: run.sweep_depth,
        "with": lambda: run.__enter__(),
    }
    for name, call in calls.items():
        with pytest.raises(ValueError, match="closed"):
            call()
        assert run.closed, name
    # What says the run is closed, and closing again, still answer.
    assert "closed" in repr(run) and not run.busy
    run.close()
    run.__exit__(None, None, None)


def testFieldsAreReadOnlyViewsOfTheMedium():
    with wave_medium.Run(sweep_depth=1) as run:
        run.advance(4)
        current, other = run.current_field, run.other_field
        for view in (current, other):
            assert view.shape == (624, 624, 624) and view.dtype == numpy.float32
            assert not view.flags.writeable
            with pytest.raises(ValueError):
                view.setflags(write=True)
            with pytest.raises(ValueError):
                view[CENTRE, CENTRE, CENTRE] = 1.0
        # The same memory at each access, and the two levels never overlap.
        assert pointer(run.current_field) == pointer(current)
        assert pointer(run.other_field) == pointer(other)
        assert numpy.shares_memory(current[300:310], run.current_field[305:320])
        assert not numpy.shares_memory(current, other)
        assert abs(pointer(current) - pointer(other)) >= current.nbytes
        # The views follow the arrays, not the roles: after a step the level that was other
        # holds the new current one, in place.
        before = current[:, :, CENTRE].copy()
        run.advance(1)
        assert pointer(run.current_field) == pointer(other)
        assert pointer(run.other_field) == pointer(current)
        section = run.cross_section()
        assert numpy.array_equal(other[:, :, CENTRE].T.view(numpy.uint32),
                                 section.view(numpy.uint32))
        assert numpy.array_equal(run.axis(), other[:, CENTRE, CENTRE])
        assert not numpy.array_equal(before, other[:, :, CENTRE])
        assert numpy.any(other[:, :, CENTRE] != 0)
    # Closed: the medium's memory was given back, and the old views read zeros.
    assert not numpy.any(other[:, :, CENTRE])
    assert not numpy.any(current[CENTRE - 20:CENTRE + 20])


class TestAdvanceRefusals:
    """One run at frame 1 for the whole table (a class, so that it closes before the next test)."""

    @pytest.fixture(scope="class")
    def oneFrameRun(self):
        with wave_medium.Run() as run:
            run.advance(1)
            yield run

    @pytest.mark.parametrize("count, keys, words", [
        (5, "b@2", "b"),
        (5, "r@6", "not among the frames"),
        (5, "r@-1", "keys"),
        (5, "r2", "keys"),
        (5, "x@2", "keys"),
        (5, "r@", "keys"),
        (5, "r@1,", "keys"),
        (0, "r@0", "no frame"),
        (-1, "", "n=-1"),
        (-2 ** 70, "", "from 0 on"),
        (99999, "", "frame 99999"),
        (2 ** 31 - 1, "", "frame 99999"),
        (2 ** 31, "", "frame 99999"),
        (2 ** 70, "", "frame 99999"),
    ])
    def testRefusesBadKeysAndCounts(self, oneFrameRun, count, keys, words):
        run = oneFrameRun
        current = run.current_field
        plane = current[:, :, CENTRE].copy()
        with pytest.raises(ValueError, match=words):
            run.advance(count, keys=keys)
        # No step ran: a step would have swapped the arrays' roles and rewritten the other one.
        assert run.frame == 1 and pointer(run.current_field) == pointer(current)
        assert numpy.array_equal(run.current_field[:, :, CENTRE], plane)

    def testTakesWholeNumbersOnly(self, oneFrameRun):
        with pytest.raises(TypeError, match="whole number"):
            oneFrameRun.advance(1.0)
        oneFrameRun.advance(numpy.int64(0))
        assert oneFrameRun.frame == 1


def testFramesRefusesARangeBehindTheRun():
    with wave_medium.Run() as run:
        run.advance(3)
        with pytest.raises(ValueError, match="already"):
            run.frames("0-5")
        with pytest.raises(ValueError):
            run.frames("5-4")
        assert run.frame == 3


def testRBeforeFrame529ChangesNothing():
    with wave_medium.Run() as run:
        run.advance(6)
        plain = digest(run)
    with wave_medium.Run() as run:
        run.advance(6, keys="r@1,r@4")
        assert run.time_direction == 1
        assert digest(run) == plain
        # advance() in pieces and frames() reach the same field as one advance().
    with wave_medium.Run() as run:
        run.advance(2)
        numbers = [frame.number for frame in run.frames("3-6", picture=False)]
        assert numbers == [3, 4, 5, 6] and run.frame == 6
        assert digest(run) == plain


SIGINT_CHILD = r"""
import hashlib, os, signal, sys, threading
import wave_medium

signal.signal(signal.SIGINT, signal.default_int_handler)


def digest(run):
    hashed = hashlib.sha256()
    hashed.update(memoryview(run.current_field))
    hashed.update(memoryview(run.other_field))
    return hashed.hexdigest()


def reportBusy(run):
    # Says so once the main thread's call works on the medium: Ctrl+C then comes mid-call.
    while not run.busy:
        pass
    print("busy", flush=True)


run = wave_medium.Run()
run.advance(2)
threading.Thread(target=reportBusy, args=(run,), daemon=True).start()
try:
    if sys.argv[1] == "advance":
        run.advance(99999 - run.frame)
    else:
        for frame in run.frames("2-99999:7", picture=False, axis=True):
            pass
    print("not interrupted", flush=True)
    sys.exit(1)
except KeyboardInterrupt:
    frame = run.frame
    print(frame, digest(run), flush=True)
run.close()
with wave_medium.Run(sweep_depth=1) as again:
    again.advance(frame)
    print(again.frame, digest(again), flush=True)
"""


@pytest.mark.parametrize("how", ["advance", "frames"])
def testCtrlCStopsWithFrameNamingTheField(how):
    environment = dict(os.environ, PYTHONPATH=os.path.realpath(PYTHON_DIR or "."))
    child = subprocess.Popen([sys.executable, "-c", SIGINT_CHILD, how], env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "busy"
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=600)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert child.returncode == 0, err
    lines = out.split("\n")
    stopped, replayed = lines[0].split(), lines[1].split()
    assert int(stopped[0]) > 2
    assert stopped == replayed


RESUME_CHILD = r"""
import json, os, signal, threading
import wave_medium

signal.signal(signal.SIGINT, signal.default_int_handler)


def interruptOnce(run):
    # Ctrl+C while the main thread's call of sweeps works on the medium, inside next().
    while not run.busy:
        pass
    os.kill(os.getpid(), signal.SIGINT)


with wave_medium.Run() as run:
    frames = run.frames("2-40:3", picture=False, axis=True)
    got, interrupted = [], []
    threading.Thread(target=interruptOnce, args=(run,), daemon=True).start()
    while True:
        try:
            for frame in frames:
                got.append(frame)
            break
        except KeyboardInterrupt:
            interrupted.append(run.frame)
    numbers = [frame.number for frame in got]
    centres = [float(frame.axis[312]) for frame in got]
    end = run.frame
with wave_medium.Run(sweep_depth=1) as again:
    replayed = []
    for number in numbers:
        again.advance(number - again.frame)
        replayed.append(float(again.axis()[312]))
print(json.dumps({"numbers": numbers, "interrupted": interrupted, "end": end,
                  "centres": centres, "replayed": replayed}))
"""


def testIterationGoesOnAfterCtrlCWithEveryFrame():
    done = runPython(RESUME_CHILD, timeout=600)
    assert done.returncode == 0, done.stderr
    result = json.loads(done.stdout)
    assert len(result["interrupted"]) == 1
    assert result["numbers"] == list(range(2, 41, 3)) and result["end"] == 38
    assert result["centres"] == result["replayed"]


def testMembersThatReadTheMediumAreRefusedWhileAnotherThreadAdvances():
    """The main thread advances until interrupted; a second thread waits until the run is busy,
    calls every member, and then interrupts the advance."""
    with wave_medium.Run() as run:
        outcomes, faults = {}, []
        ended = threading.Event()

        def probe():
            try:
                while not run.busy and not ended.is_set():
                    pass
                calls = {
                    "current_field": lambda: run.current_field,
                    "other_field": lambda: run.other_field,
                    "cross_section": run.cross_section,
                    "axis": run.axis,
                    "picture": run.picture,
                    "advance": lambda: run.advance(1),
                    "frames": lambda: next(run.frames(f"{run.frame}-{run.frame + 2}")),
                    "close": run.close,
                    "Run": wave_medium.Run,  # no takeover of a busy run
                }
                for name, call in calls.items():
                    try:
                        call()
                        outcomes[name] = "ran"
                    except RuntimeError as error:
                        outcomes[name] = str(error)
                # The state answers meanwhile: the main thread's call does not change it.
                outcomes["state"] = (run.kernel, run.sweep_depth, run.closed, run.busy)
            except BaseException as error:  # shown by the main thread
                faults.append(error)
            finally:
                os.kill(os.getpid(), signal.SIGINT)

        handler = signal.signal(signal.SIGINT, signal.default_int_handler)
        prober = threading.Thread(target=probe)
        try:
            prober.start()
            try:
                run.advance(99999 - run.frame)
                faults.append("advance ended uninterrupted")
            except KeyboardInterrupt:
                pass
            finally:
                ended.set()
                prober.join()
        finally:
            signal.signal(signal.SIGINT, handler)
        assert not faults, faults
        state = outcomes.pop("state")
        assert state == (run.kernel, run.sweep_depth, False, True)
        assert set(outcomes) == {"current_field", "other_field", "cross_section", "axis",
                                 "picture", "advance", "close", "frames", "Run"}, outcomes
        for name, outcome in outcomes.items():
            assert "busy" in outcome, (name, outcome)
        # The second thread saw the run busy, so it ran while the medium stepped without the GIL.
        assert 0 < run.frame < 99999 and not run.busy and not run.closed
        run.advance(1)


FORK_CHILD = r"""
import hashlib, json, multiprocessing, sys
import numpy
import wave_medium


def digest(run):
    hashed = hashlib.sha256()
    hashed.update(memoryview(run.current_field))
    hashed.update(memoryview(run.other_field))
    return hashed.hexdigest()


def outcome(call):
    try:
        return "ran: " + str(call())
    except RuntimeError as error:
        return str(error)


def forked(run, answers):
    cube = numpy.ones((8, 8, 8), numpy.float32)
    answers.put({"Run": outcome(wave_medium.Run),
                 "advance": outcome(lambda: run.advance(1)),
                 "step": outcome(lambda: wave_medium.step(cube, numpy.zeros_like(cube)))})


def spawned(answers):
    with wave_medium.Run() as run:
        run.advance(2)
        answers.put(digest(run))


def inChild(context, target, args):
    answers = context.Queue()
    child = context.Process(target=target, args=args + (answers,))
    child.start()
    child.join(300)  # a bound on a failure: a child that hangs is killed and named
    if child.is_alive():
        child.kill()
        return "hung"
    return answers.get(timeout=10) if child.exitcode == 0 else f"status {child.exitcode}"


if __name__ == "__main__":
    with wave_medium.Run() as run:
        run.advance(2)
        wanted = digest(run)
        refused = inChild(multiprocessing.get_context("fork"), forked, (run,))
    same = inChild(multiprocessing.get_context("spawn"), spawned, ())
    print(json.dumps({"fork": refused, "spawn": same == wanted}))
"""


def testForkedChildIsRefusedNamingSpawnAndASpawnedOneRuns(tmp_path):
    script = tmp_path / "fork_child.py"
    script.write_text(FORK_CHILD)
    environment = dict(os.environ, PYTHONPATH=os.path.realpath(PYTHON_DIR or "."))
    done = subprocess.run([sys.executable, str(script)], env=environment, capture_output=True,
                          text=True, timeout=900)
    assert done.returncode == 0, done.stderr
    result = json.loads(done.stdout)
    assert isinstance(result["fork"], dict), result
    for name, outcome in result["fork"].items():
        assert 'multiprocessing.get_context("spawn")' in outcome, (name, outcome)
    assert result["spawn"] is True


def testNextLevelExampleHoldsTrue():
    example = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "next_level.py")
    environment = dict(os.environ, PYTHONPATH=os.path.realpath(PYTHON_DIR or "."))
    done = subprocess.run([sys.executable, example, "--frame", "40"], env=environment,
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr
    lines = done.stdout.splitlines()
    assert lines[0].endswith("other_field became current_field: True"), lines
    assert "bit for bit: True" in lines[1], lines
    assert float(lines[1].rsplit(" ", 1)[1].rstrip(")")) > 0, lines  # not a block of zeros


def testDocstrings():
    for member in (wave_medium.Run, wave_medium.Run.advance, wave_medium.Run.frames,
                   wave_medium.Run.picture, wave_medium.Run.cross_section, wave_medium.Run.axis,
                   wave_medium.Run.close, wave_medium.Run.current_field,
                   wave_medium.Run.other_field, wave_medium.Run.frame, wave_medium.Frame):
        assert member.__doc__ and member.__doc__.strip(), member
    assert "KeyboardInterrupt" in wave_medium.Run.advance.__doc__
    # What a step does to the two levels, as the example shows it.
    assert "step(other, current)" in wave_medium.Run.current_field.__doc__
    assert "overwrites the array that is current_field now" in wave_medium.Run.other_field.__doc__
    assert wave_medium.Run.__module__ == "wave_medium"


def testProbesAreTheFieldsCellsAtEveryFrame():
    # Cells by the source, on the cross-section's plane, on the faces and corners, one twice;
    # 37 frames of sweeps (several calls) against the field frame by frame in single steps.
    cells = [(CENTRE, CENTRE, CENTRE), (300, 290, 305), (330, 312, CENTRE), (0, 0, 0),
             (623, 623, 623), (1, 622, 311), (300, 290, 305), (CENTRE, 5, 620)]
    index = tuple(numpy.array(cells).T)
    with wave_medium.Run(sweep_depth=4) as run:
        run.advance(2)
        before = run.current_field[index].copy()
        probed = run.advance(37, probes=cells)
        assert run.frame == 39
        assert probed.shape == (37, len(cells)) and probed.dtype == numpy.float32
        assert numpy.array_equal(probed[0].view(numpy.uint32), before.view(numpy.uint32))
        assert len(set(probed[:, 0].tolist())) == 37  # the source moves the centre every frame
        empty = run.advance(2, probes=[])
        assert empty.shape == (2, 0) and empty.dtype == numpy.float32
        assert run.advance(0, probes=cells).shape == (0, len(cells))
        assert run.advance(1) is None
        for bad, says in [([(0, 0, 624)], r"probes\[0\] = \(0, 0, 624\) lies outside"),
                          ([(1, 2, 3), (-1, 0, 0)], r"probes\[1\] = \(-1, 0, 0\)")]:
            with pytest.raises(ValueError, match=says):
                run.advance(1, probes=bad)
        with pytest.raises(TypeError):
            run.advance(1, probes=[(1, 2)])
        assert run.frame == 42
    with wave_medium.Run(sweep_depth=1) as run:
        run.advance(2)
        for t in range(37):
            field = run.current_field[index]
            assert numpy.array_equal(probed[t].view(numpy.uint32), field.view(numpy.uint32)), t
            run.advance(1)


def testProgressCallbackRunsBetweenCallsAndWhatItRaisesEndsTheCall():
    """The callback sees each call of sweeps end, with the run at that frame; an error from it
    ends advance() there with frame naming the field, as Ctrl+C does; a callback that moves the
    run under the call, or a progress that is no callable, is refused."""

    class Stop(Exception):
        pass

    def stopAt16(done, total):
        if done >= 16:
            raise Stop

    with wave_medium.Run(sweep_depth=2) as run:
        run.advance(2)
        reports = []
        run.advance(37, progress=lambda done, total: reports.append(
            (done, total, run.frame, run.busy, run.current_field.shape)))
        dones = [done for done, *_ in reports]
        assert dones[-1] == 37 and dones == sorted(set(dones)) and len(dones) >= 5
        assert max(b - a for a, b in zip([0] + dones, dones)) <= 4 * run.sweep_depth
        for done, total, frame, busy, shape in reports:
            assert (total, frame, busy, shape) == (37, 2 + done, False, (624, 624, 624))
        with pytest.raises(Stop):
            run.advance(100, probes=[(CENTRE, CENTRE, CENTRE)], progress=stopAt16)
        stopped = run.frame
        assert 39 + 16 <= stopped <= 39 + 16 + 4 * run.sweep_depth and not run.busy
        stoppedDigest = digest(run)
        for progress, error, says in [
                ("yes", TypeError, "progress='yes'"),
                (lambda done, total: run.advance(1), RuntimeError, "advanced the run"),
                (lambda done, total: run.close(), RuntimeError, "closed the run")]:
            at = run.frame
            with pytest.raises(error, match=says):
                run.advance(20, progress=progress)
            assert run.closed or run.frame <= at + 1 + 4 * run.sweep_depth
        assert run.closed
    with wave_medium.Run(sweep_depth=1) as again:
        again.advance(stopped)
        assert digest(again) == stoppedDigest


def testProgressDisplayWhereSomeoneWatches(monkeypatch):
    """A bar on a terminal (progress=None), on any stream with progress=True, none with False or
    where nobody watches; tqdm's bar, or a line of text without tqdm."""
    from wave_medium import _progress

    monkeypatch.setattr(_progress, "DELAY", 0.0)
    leader, follower = os.openpty()
    terminal = os.fdopen(follower, "w")

    def terminalText():
        chunks = []
        while select.select([leader], [], [], 0)[0]:
            chunks.append(os.read(leader, 65536).decode())
        return "".join(chunks)

    cases = [  # stderr, progress, tqdm importable, what shows
        ("pipe", None, True, None),
        ("terminal", None, True, "advance: 100%"),
        ("terminal", False, True, None),
        ("pipe", True, True, "advance: 100%"),
        ("pipe", True, False, "advance: 20/20 frames (100 %)"),
        ("terminal", None, False, "advance: 20/20 frames (100 %)"),
    ]
    try:
        with wave_medium.Run(sweep_depth=2) as run:
            for where, progress, withTqdm, shows in cases:
                pipe = io.StringIO()
                with monkeypatch.context() as patched:
                    patched.setattr(sys, "stderr", terminal if where == "terminal" else pipe)
                    if not withTqdm:
                        patched.setitem(sys.modules, "tqdm.auto", None)
                    run.advance(20, progress=progress)
                text = terminalText() if where == "terminal" else pipe.getvalue()
                case = (where, progress, withTqdm, text)
                if shows is None:
                    assert text == "", case
                else:
                    assert shows in text and "8/20" in text and text.endswith("\n"), case
            assert run.frame == 20 * len(cases)
    finally:
        terminal.close()
        os.close(leader)
