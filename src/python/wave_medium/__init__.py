"""The wave medium from Python: the same run, frames and pictures as the programs, as NumPy arrays.

A first session:

    import wave_medium
    run = wave_medium.Run()
    run.advance(600, keys="r@540,r@560")
    print(run.frame, run.current_field[312, 312, 312])
    picture = run.picture()        # (624, 624, 3) uint8, the recorder's PNG of frame 600

Run() holds the process-wide medium (two 0.97 GB arrays): one run per process.
step() updates the caller's own cubes, with none of the medium's memory.
"""

import importlib

from wave_medium import _cube, _progress
from wave_medium._cube import kernels, set_threads, step, threads

__all__ = ["Frame", "FrameIterator", "Run", "kernels", "set_threads", "step", "threads"]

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
