"""What the module's tests share: the build's package on the path, the recorder, and the
literal update in NumPy.

WAVE_PYTHON_DIR names the folder holding the built package wave_medium (build/python);
WAVE_MEDIUM_RECORD names the recorder. CTest sets both.
"""
import os
import subprocess
import sys

import numpy
import pytest

PYTHON_DIR = os.environ.get("WAVE_PYTHON_DIR")
if PYTHON_DIR:
    sys.path.insert(0, os.path.realpath(PYTHON_DIR))

# The weights of the medium's update, as its header states them.
FACE_WEIGHT = 0.23076923
EDGE_WEIGHT = 0.1153846
CORNER_WEIGHT = 0.076923
CENTRE_WEIGHT = -1.384615

# The 27 terms' offsets (dz, dy, dx) in the order the literal update sums them, group by group.
FACES = [(-1, 0, 0), (0, -1, 0), (0, 1, 0), (0, 0, -1), (0, 0, 1), (1, 0, 0)]
EDGES = [(-1, -1, 0), (0, -1, -1), (1, -1, 0), (-1, 0, -1), (0, -1, 1), (1, 0, -1),
         (-1, 0, 1), (0, 1, -1), (1, 0, 1), (-1, 1, 0), (0, 1, 1), (1, 1, 0)]
CORNERS = [(-1, -1, -1), (-1, -1, 1), (-1, 1, -1), (-1, 1, 1),
           (1, -1, -1), (1, -1, 1), (1, 1, -1), (1, 1, 1)]


def literalStep(current, other):
    """The next level of other from current, as the literal update makes it: every cell widened
    to double, each group summed from its first term on, then ((F*face + E*edge) + K*corner) +
    centre*c - o, rounded once to float32; the outer layer as it was. The first index is the
    slowest (the medium's z), the last the fastest (x)."""
    n = current.shape[0]
    wide = current.astype(numpy.float64)

    def at(dz, dy, dx):
        return wide[1 + dz:n - 1 + dz, 1 + dy:n - 1 + dy, 1 + dx:n - 1 + dx]

    def group(offsets):
        total = at(*offsets[0]).copy()
        for offset in offsets[1:]:
            total += at(*offset)
        return total

    value = group(FACES) * FACE_WEIGHT
    value += group(EDGES) * EDGE_WEIGHT
    value += group(CORNERS) * CORNER_WEIGHT
    value += CENTRE_WEIGHT * at(0, 0, 0)
    value -= other[1:-1, 1:-1, 1:-1].astype(numpy.float64)
    result = other.copy()
    result[1:-1, 1:-1, 1:-1] = value.astype(numpy.float32)
    return result


def randomCube(n, seed, cancellingOnly=False):
    """An n*n*n float32 cube of mixed values: ordinary ones of both signs, subnormal ones,
    large ones and exact zeros. Some large ones are +-2^70 exactly: they cancel within a
    group's sum, so that whether an ordinary term survives depends on the order of the sum,
    and a kernel that summed in another order would differ. cancellingOnly: ordinary values
    and +-2^60 only, where most cells would."""
    generator = numpy.random.default_rng(seed)
    shape = (n, n, n)
    kinds = generator.integers(0, 6, size=shape)
    ordinary = generator.standard_normal(shape) * 100.0
    subnormal = generator.standard_normal(shape) * 1e-39  # below float32's normal range
    large = generator.standard_normal(shape) * 1e30
    cancelling = numpy.where(generator.integers(0, 2, size=shape) == 0, -1.0, 1.0) * 2.0 ** 70
    small = generator.standard_normal(shape) * 1e-20
    if cancellingOnly:
        # Only ordinary values and +-2^60: most cells' sums then depend on their order.
        return numpy.ascontiguousarray(
            numpy.where(kinds < 3, ordinary, cancelling / 2.0 ** 10).astype(numpy.float32))
    cube = numpy.select([kinds == 0, kinds == 1, kinds == 2, kinds == 3, kinds == 4],
                        [ordinary, subnormal, large, cancelling, small], 0.0)
    return numpy.ascontiguousarray(cube.astype(numpy.float32))


def bits(array):
    return numpy.ascontiguousarray(array).view(numpy.uint32)


@pytest.fixture(scope="session")
def recorder():
    path = os.environ.get("WAVE_MEDIUM_RECORD")
    if not path:
        pytest.skip("WAVE_MEDIUM_RECORD names no recorder")
    return os.path.realpath(path)


def runPython(code, timeout=900, env=None, **options):
    """Runs code in a fresh Debian python3 with the build's package on its path (a fresh
    process: one run per process)."""
    environment = dict(os.environ if env is None else env)
    if PYTHON_DIR:
        environment["PYTHONPATH"] = os.path.realpath(PYTHON_DIR)
    return subprocess.run([sys.executable, "-c", code], env=environment, timeout=timeout,
                          capture_output=True, text=True, **options)


def readPng(path):
    """A PNG as a (rows, columns, 3) uint8 array, exactly as stored, by Pillow (which Debian's
    python3-matplotlib depends on)."""
    from PIL import Image

    with Image.open(path) as image:
        assert image.mode == "RGB", (path, image.mode)
        return numpy.asarray(image).copy()
