"""The wave medium from Python: the same run, frames and pictures as the programs, as NumPy arrays.

A first session:

    import wave_medium
    run = wave_medium.Run()
    run.advance(600, keys="r@540,r@560")
    print(run.frame, run.current_field[312, 312, 312])
    picture = run.picture()        # (624, 624, 3) uint8, the recorder's PNG of frame 600

Run() holds the process-wide medium (two 0.97 GB arrays): one run per process.
step() updates the caller's own cubes, with none of the medium's memory; Cube steps them in place
by the medium's sweeps, with a Source of one's own, any number of them beside a run.
"""

import importlib

import numpy

from wave_medium import _cube, _progress
from wave_medium._cube import Cube, kernels, set_threads, step, threads

__all__ = ["Cube", "Frame", "FrameIterator", "Run", "Source", "kernels", "set_threads",
           "spherical_source", "step", "threads"]


class Source:
    """A source of one's own for Cube.advance: before each step it covers, its impulses are added
    to the current level and subtracted from the other, each sum rounded once to float32, as the
    medium's spherical source acts.

    Source(corner, impulses, start=0): a block of cells whose first cell is corner, an index
    (i, j, k) of the cube's arrays; impulses has shape (steps, di, dj, dk), one block of values a
    step, taken as float64. impulses[k] goes in before the cube's step start + k (counted by
    Cube.steps); a NaN leaves its cell alone at that step. The block must lie inside the cube's interior,
    cells 1 ... n-2 along each axis.

    Source.at_cells(cells, impulses, start=0): the same for a list of cells, (m, 3) whole
    numbers (i, j, k), with one value a step for all of them (impulses of shape
    (steps,)) or one a cell (shape (steps, m)). It is stepped as the block that bounds the cells.
    """

    def __init__(self, corner, impulses, start=0):
        corner = tuple(int(value) for value in corner)
        if len(corner) != 3:
            raise ValueError(f"corner must be an index (i, j, k) of the cube, not {corner!r}")
        impulses = numpy.ascontiguousarray(impulses, dtype=numpy.float64)
        if impulses.ndim != 4:
            raise ValueError("impulses must have shape (steps, di, dj, dk), not "
                             f"{impulses.shape}")
        self.corner = corner
        self.impulses = impulses
        self.start = int(start)

    @classmethod
    def at_cells(cls, cells, impulses, start=0):
        cells = numpy.asarray(cells)
        if cells.ndim != 2 or cells.shape[1] != 3 or cells.shape[0] == 0 or \
                not numpy.issubdtype(cells.dtype, numpy.integer):
            raise ValueError("cells must be whole numbers of shape (m, 3), m >= 1: (i, j, k) a "
                             f"cell, not {cells.dtype} {cells.shape}")
        if len(numpy.unique(cells, axis=0)) != len(cells):
            raise ValueError("cells: a cell is named twice")
        values = numpy.asarray(impulses, dtype=numpy.float64)
        if values.ndim == 1:
            values = numpy.repeat(values[:, None], len(cells), axis=1)
        if values.ndim != 2 or values.shape[1] != len(cells):
            raise ValueError(f"impulses must have shape (steps,) or (steps, {len(cells)}), not "
                             f"{numpy.shape(impulses)}")
        corner = cells.min(axis=0)
        shape = cells.max(axis=0) - corner + 1
        block = numpy.full((values.shape[0], *shape), numpy.nan)
        offsets = cells - corner
        block[:, offsets[:, 0], offsets[:, 1], offsets[:, 2]] = values
        return cls(corner, block, start)

    @property
    def steps(self):
        """How many steps the source covers."""
        return self.impulses.shape[0]

    def __repr__(self):
        return (f"Source(corner={self.corner}, block={self.impulses.shape[1:]}, "
                f"steps={self.steps}, start={self.start})")


def spherical_source(n=624, steps=481):
    """The medium's own spherical source, as a Source for a Cube of n cells a side (n >= 50):
    the block of 48 cells a side around cell n // 2 of each axis (312 on the medium), with the
    impulses the run applies on frames 0 ... steps - 1 (at most 481: the source stops after
    frame 480). Cube on copies of a run's two levels at frame 0, advanced 480 steps with it,
    holds that run's levels at frame 480 bit for bit. 0.9 MB a step."""
    corner, blocks = _cube._spherical_blocks(n, steps)
    return Source(corner, blocks)


# The run's module holds the medium's arrays, so it is imported only once a run is asked for:
# importing wave_medium for step() maps none of the medium's memory.
_RUN_NAMES = ("Frame", "FrameIterator", "Run")
_run_module = None


def _loaded_run_module():
    global _run_module
    if _run_module is None:
        # The run's module maps the medium's 1.94 GB when it loads: where that is short, the
        # programs' own line says so instead of the loader's.
        shortage = _cube._memory_shortage()
        if shortage:
            raise MemoryError(shortage)
        module = importlib.import_module("wave_medium._run")
        for name in _RUN_NAMES:
            getattr(module, name).__module__ = "wave_medium"
        _progress.withProgress(module.Run)
        _run_module = module
    return _run_module


def __getattr__(name):
    if name in _RUN_NAMES:
        return getattr(_loaded_run_module(), name)
    raise AttributeError(f"module 'wave_medium' has no attribute {name!r}")


def __dir__():
    return sorted(set(globals()) | set(_RUN_NAMES))
