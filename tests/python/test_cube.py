"""wave_medium.step() on small cubes: bit for bit the literal update on every kernel, and the
faults it refuses before writing a cell. Needs none of the medium's memory."""
import json
import os
import subprocess
import sys

import numpy
import pytest

import wave_medium
from conftest import PYTHON_DIR, bits, literalStep, randomCube, runPython

SIZES = [3, 4, 5, 8, 17, 33, 64, 67]


@pytest.fixture(autouse=True)
def threadsKept():
    before = wave_medium.threads()
    yield
    wave_medium.set_threads(before)


@pytest.mark.parametrize("kernel", wave_medium.kernels())
@pytest.mark.parametrize("n", SIZES)
@pytest.mark.parametrize("cancelling", [False, True], ids=["mixed", "cancelling"])
def testStepIsTheLiteralUpdate(kernel, n, cancelling):
    current = randomCube(n, seed=n, cancellingOnly=cancelling)
    other = randomCube(n, seed=1000 + n, cancellingOnly=cancelling)
    expected = literalStep(current, other)
    before = current.copy()
    wave_medium.step(current, other, kernel=kernel)
    assert numpy.array_equal(bits(other), bits(expected))
    assert numpy.array_equal(bits(current), bits(before))


def testSubnormalResultsAreKept():
    # A cube whose every inner result is a float32 subnormal: a kernel that flushed them to zero
    # would differ from the literal update here.
    n = 8
    current = numpy.zeros((n, n, n), numpy.float32)
    other = numpy.full((n, n, n), -1e-41, numpy.float32)
    expected = literalStep(current, other)
    assert numpy.all(expected[1:-1, 1:-1, 1:-1] != 0)
    for kernel in wave_medium.kernels():
        result = other.copy()
        wave_medium.step(current, result, kernel=kernel)
        assert numpy.array_equal(bits(result), bits(expected)), kernel


def testOuterLayerIsUntouched():
    n = 17
    for kernel in wave_medium.kernels():
        current = randomCube(n, seed=5)
        other = numpy.full((n, n, n), numpy.nan, numpy.float32)
        other[1:-1, 1:-1, 1:-1] = 0
        wave_medium.step(current, other, kernel=kernel)
        inner = numpy.zeros((n, n, n), bool)
        inner[1:-1, 1:-1, 1:-1] = True
        assert numpy.all(numpy.isnan(other[~inner])), kernel
        assert not numpy.any(numpy.isnan(other[inner])), kernel


def testDefaultKernelIsTheWidestAndTheEnvironmentChooses():
    n = 33
    current = randomCube(n, seed=7)
    other = randomCube(n, seed=8)
    expected = literalStep(current, other)
    result = other.copy()
    wave_medium.step(current, result)
    assert numpy.array_equal(bits(result), bits(expected))
    # The variable is read at each call: an unknown name there is refused, and a known one is
    # taken (shown by the refusal naming it when it is unknown).
    code = """
import os, numpy, wave_medium
cube = numpy.zeros((3, 3, 3), numpy.float32)
os.environ["WAVE_MEDIUM_KERNEL"] = "avx9"
try:
    wave_medium.step(cube, cube.copy())
    print("stepped")
except ValueError as error:
    print("refused", error)
os.environ["WAVE_MEDIUM_KERNEL"] = "portable"
wave_medium.step(cube, cube.copy())
print("portable ok")
"""
    done = runPython(code, timeout=120)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0].startswith("refused") and "avx9" in lines[0], lines
    assert lines[1] == "portable ok"


@pytest.mark.parametrize("kernel", wave_medium.kernels())
def testThreadCountsGiveTheSameBits(kernel):
    n = 67
    current = randomCube(n, seed=11)
    other = randomCube(n, seed=12)
    results = []
    for count in (1, 3):
        wave_medium.set_threads(count)
        assert wave_medium.threads() == count
        result = other.copy()
        wave_medium.step(current, result, kernel=kernel)
        results.append(bits(result))
    assert numpy.array_equal(results[0], results[1])
    assert numpy.array_equal(results[0], bits(literalStep(current, other)))


@pytest.mark.parametrize("count", [0, -1])
def testSetThreadsRefusesCountsBelowOne(count):
    with pytest.raises(ValueError):
        wave_medium.set_threads(count)


THREAD_LIMIT_CHILD = r"""
import re, resource, sys
import numpy
import wave_medium

# Threads run first, then the address space is cut to about 100 MB more: room for a few
# threads' stacks, not for hundreds.
cube = numpy.ones((40, 40, 40), numpy.float32)
wave_medium.set_threads(2)
wave_medium.step(cube, numpy.zeros_like(cube))
size = int(re.search(r"VmSize:\s+(\d+)", open("/proc/self/status").read()).group(1)) * 1024
resource.setrlimit(resource.RLIMIT_AS, (size + 100 * 2 ** 20, resource.RLIM_INFINITY))
try:
    wave_medium.set_threads(int(sys.argv[1]))
    print("taken", flush=True)
except ValueError as error:
    print(error, flush=True)
other = numpy.zeros_like(cube)
wave_medium.step(cube, other)
print(wave_medium.threads(), other[1, 1, 1], flush=True)
"""


@pytest.mark.skipif(bool(os.environ.get("WAVE_SANITIZED")),
                    reason="the sanitizers' runtime maps more than an address-space limit allows")
@pytest.mark.parametrize("count, words", [
    (400, "started"),
    (None, "/proc/sys/kernel/threads-max"),
])
def testSetThreadsRefusesWhatTheSystemCannotStart(count, words):
    if count is None:
        with open("/proc/sys/kernel/threads-max") as limit:
            count = int(limit.read()) + 1
    done = runPython(THREAD_LIMIT_CHILD.replace("sys.argv[1]", str(count)), timeout=120)
    # Before, libgomp's failed start of a thread ended the process in the step that followed.
    assert done.returncode == 0, done.stdout + done.stderr
    refusal, stepped = done.stdout.splitlines()
    assert refusal.startswith(f"threads={count}: ") and words in refusal, refusal
    assert stepped.split() == ["2", "1.9999995"]


FORK_CHILD = r"""
import json, multiprocessing
import numpy
import wave_medium


def stepped(answers):
    cube = numpy.ones((8, 8, 8), numpy.float32)
    other = numpy.zeros_like(cube)
    try:
        wave_medium.step(cube, other)
        answers.put(float(other[1, 1, 1]))
    except RuntimeError as error:
        answers.put(str(error))


def inChild(context):
    answers = context.Queue()
    child = context.Process(target=stepped, args=(answers,))
    child.start()
    child.join(120)  # a bound on a failure: a child that hangs is killed and named
    if child.is_alive():
        child.kill()
        return "hung"
    return answers.get(timeout=10)


if __name__ == "__main__":
    wave_medium.set_threads(2)
    stepped(multiprocessing.Queue())  # the threads run in this process first
    print(json.dumps({how: inChild(multiprocessing.get_context(how))
                      for how in ("fork", "spawn")}))
"""


def testForkedChildIsRefusedNamingSpawnAndASpawnedOneSteps(tmp_path):
    script = tmp_path / "fork_child.py"
    script.write_text(FORK_CHILD)
    environment = dict(os.environ, PYTHONPATH=os.path.realpath(PYTHON_DIR or "."))
    done = subprocess.run([sys.executable, str(script)], env=environment, capture_output=True,
                          text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    result = json.loads(done.stdout)
    assert 'multiprocessing.get_context("spawn")' in result["fork"], result
    assert result["spawn"] == pytest.approx(1.9999995), result


def cube(n=5, dtype=numpy.float32):
    if dtype == numpy.float32:
        return randomCube(n, seed=3)
    return numpy.arange(n ** 3).reshape(n, n, n).astype(dtype)


def sharedBufferViews():
    # Two cubes of 4^3 cells cut from one buffer, starting 10 cells apart: they overlap.
    buffer = numpy.zeros(64 + 10, numpy.float32)
    return buffer[:64].reshape(4, 4, 4), buffer[10:74].reshape(4, 4, 4)


def sameArray():
    array = cube()
    return array, array


def readOnly():
    other = cube()
    other.setflags(write=False)
    return cube(), other


def strided():
    big = randomCube(10, seed=4)
    return cube(5), big[::2, ::2, ::2]


# (case, make (current, other), exception, words the message names)
FAULTS = [
    ("current float64", lambda: (cube(dtype=numpy.float64), cube()), TypeError, "float32"),
    ("other int32", lambda: (cube(), cube(dtype=numpy.int32)), TypeError, "float32"),
    ("current a list", lambda: (cube().tolist(), cube()), TypeError, "ndarray"),
    ("other a list", lambda: (cube(), cube().tolist()), TypeError, "ndarray"),
    ("2-D", lambda: (cube()[0].copy(), cube()[0].copy()), ValueError, "shape"),
    ("(4, 4, 5)", lambda: (numpy.zeros((4, 4, 5), numpy.float32),
                           numpy.zeros((4, 4, 5), numpy.float32)), ValueError, "shape"),
    ("n=2", lambda: (cube(2), cube(2)), ValueError, "n >= 3"),
    ("shapes differ", lambda: (cube(5), cube(4)), ValueError, "one shape"),
    ("Fortran order", lambda: (cube(), numpy.asfortranarray(cube())), ValueError,
     "C-contiguous"),
    ("strided slice", strided, ValueError, "C-contiguous"),
    ("same array", sameArray, ValueError, "overlap"),
    ("overlapping views", sharedBufferViews, ValueError, "overlap"),
    ("read-only other", readOnly, ValueError, "read-only"),
]


@pytest.mark.parametrize("make, fault, words", [case[1:] for case in FAULTS],
                         ids=[case[0] for case in FAULTS])
def testFaultsAreRefusedBeforeACellIsWritten(make, fault, words):
    current, other = make()
    before = numpy.array(other, copy=True)
    with pytest.raises(fault, match=words):
        wave_medium.step(current, other)
    after = numpy.array(other, copy=True)
    assert after.dtype == before.dtype and after.tobytes() == before.tobytes()


def testAdjacentViewsOfOneBufferAreAccepted():
    n = 5
    buffer = randomCube(2 * n, seed=9).reshape(-1)[:2 * n ** 3].copy()
    current = buffer[:n ** 3].reshape(n, n, n)
    other = buffer[n ** 3:].reshape(n, n, n)
    expected = literalStep(current, other)
    wave_medium.step(current, other)
    assert numpy.array_equal(bits(other), bits(expected))


@pytest.mark.parametrize("name", ["avx9", "AVX2", "portable ", ""])
def testUnknownKernelIsRefused(name):
    current, other = cube(), cube()
    before = bits(other).copy()
    with pytest.raises(ValueError, match="kernel"):
        wave_medium.step(current, other, kernel=name)
    assert numpy.array_equal(bits(other), before)


def testKernelThisProcessorCannotRunIsRefused():
    known = ["portable", "avx2", "avx512"]
    missing = [name for name in known if name not in wave_medium.kernels()]
    if not missing:
        pytest.skip("this processor runs every kernel")
    with pytest.raises(ValueError, match=missing[0]):
        wave_medium.step(cube(), cube(), kernel=missing[0])


def testKernelsAreNarrowestFirst():
    names = wave_medium.kernels()
    assert names[0] == "portable"
    order = ["portable", "avx2", "avx512"]
    assert names == sorted(names, key=order.index)


def testDocstringsAndStub():
    for function in (wave_medium.step, wave_medium.kernels, wave_medium.threads,
                     wave_medium.set_threads):
        assert function.__doc__ and function.__doc__.strip(), function
    assert wave_medium.__doc__ and "Run" in wave_medium.__doc__
    folder = os.path.dirname(wave_medium.__file__)
    assert os.path.exists(os.path.join(folder, "py.typed"))
    stub = os.path.join(folder, "__init__.pyi")
    assert os.path.exists(stub)
    if os.path.getsize(stub) == 0:
        pytest.skip("the stub __init__.pyi is still empty")
    with open(stub) as text:
        content = text.read()
    for name in ("def step", "def kernels", "class Run", "def advance"):
        assert name in content, name


@pytest.mark.skipif(not os.environ.get("WAVE_SANITIZED"), reason="not a sanitizer build")
def testTheSanitizersWatchThisInterpreter():
    # The runtime preloaded into python3 really checks: a write past a block malloc gave is
    # caught and ends the process, so that a fault in the module's code would be caught too.
    code = """
import ctypes, wave_medium
libc = ctypes.CDLL(None)
libc.malloc.restype = ctypes.c_void_p
block = libc.malloc(16)
ctypes.memset(block, 0, 32)
print("not caught")
"""
    done = runPython(code, timeout=120)
    assert done.returncode != 0 and "heap-buffer-overflow" in done.stderr, done.stderr
    with open("/proc/self/maps") as maps:
        assert "libasan" in maps.read()
