"""The wave medium from Python: the same run, frames and pictures as the programs, as NumPy arrays.

Run() holds the process-wide medium (two 0.97 GB arrays): one run per process.
step() updates the caller's own cubes, with none of the medium's memory.
"""

from collections.abc import Callable, Sequence
from types import TracebackType
from typing import overload

import numpy as np
from numpy.typing import NDArray

# What advance() takes as progress: None (a bar where someone watches), True, False, or a
# callable of (frames done, frames in all).
_Progress = bool | Callable[[int, int], object] | None

__all__ = ["Frame", "FrameIterator", "Run", "kernels", "set_threads", "step", "threads"]

def kernels() -> list[str]:
    """The kernels this processor runs, narrowest first, such as ['portable', 'avx2']."""

def threads() -> int:
    """The threads stepping runs on: the count set last, else OMP_NUM_THREADS, else all."""

def set_threads(count: int) -> None:
    """Step on count threads from now on, in step() and in runs; count < 1 raises ValueError."""

def step(current: NDArray[np.float32], other: NDArray[np.float32], kernel: str | None = None) -> None:
    """Overwrite other with the next time level of the (n, n, n) cube, n >= 3, as the medium steps.

    other = weighted 27-cell sum of current minus other, bit for bit the medium's step; the outer
    layer is left as it is. Both arrays C-contiguous float32 of one shape, sharing no memory,
    other writable. Wrong dtype: TypeError; wrong shape or order, overlap, read-only other or an
    unknown kernel: ValueError; no cell is written then. kernel None: WAVE_MEDIUM_KERNEL when
    set, else the widest. The GIL is released while the cube steps.
    """

class Frame:
    """One frame yielded by Run.frames(): its number and state, and the arrays asked for."""

    @property
    def number(self) -> int:
        """The frame, counted from 0."""
    @property
    def counter(self) -> int:
        """The frame counter the picture is drawn with (it stops at 5000)."""
    @property
    def source_active(self) -> bool:
        """Whether the source is still applied (through frame 480)."""
    @property
    def time_direction(self) -> int:
        """1 while time runs forward, -1 after an odd number of reversals."""
    @property
    def picture(self) -> NDArray[np.uint8] | None:
        """(624, 624, 3) uint8 [row, column, rgb], the recorder's PNG; None when not asked for."""
    @property
    def cross_section(self) -> NDArray[np.float32] | None:
        """(624, 624) float32 [row, column] = current_field[column, row, 312]; or None."""
    @property
    def axis(self) -> NDArray[np.float32] | None:
        """(624,) float32, axis[x] = current_field[x, 312, 312]; or None."""

class FrameIterator:
    """The frames of Run.frames(), run by the recorder's calls of sweeps."""

    def __iter__(self) -> "FrameIterator": ...
    def __next__(self) -> Frame:
        """The next frame; ValueError when the run was advanced outside this iteration.

        After Ctrl+C (KeyboardInterrupt) iterating on yields the frames that follow, none dropped.
        """

class Run:
    """The medium's run, from frame 0 as the window program starts it; one per process.

    kernel: one of kernels(); None for WAVE_MEDIUM_KERNEL when set, else the widest.
    sweep_depth: time steps per pass, 1 to 8; None for WAVE_MEDIUM_SWEEP when set, else 4 with
    the vector kernels and 1 with the portable one. Every depth gives the same bits.

    An idle run already open in the process is closed first: this run takes over the medium.
    Raises RuntimeError while that run is busy in another thread, MemoryError with the programs' "not enough
    memory" line when the system is short, ValueError for a kernel or depth it cannot take.
    """

    def __init__(self, kernel: str | None = None, sweep_depth: int | None = None) -> None: ...
    def __enter__(self) -> "Run": ...
    def __exit__(
        self,
        exc_type: type[BaseException] | None,
        exc: BaseException | None,
        traceback: TracebackType | None,
        /,
    ) -> None:
        """Closes the run."""
    def close(self) -> None:
        """End the run and give the medium's memory back; old field arrays then read zeros."""
    @property
    def closed(self) -> bool:
        """Whether close() was called."""
    @property
    def busy(self) -> bool:
        """Whether another thread's call works on the medium: what reads it raises RuntimeError."""
    @property
    def frame(self) -> int:
        """The frame the run is at, from 0: the one picture() shows and advance() runs next."""
    @property
    def counter(self) -> int:
        """The frame counter, as the labels show it: frame, until it stops at 5000."""
    @property
    def source_active(self) -> bool:
        """Whether the source is still applied (through frame 480)."""
    @property
    def time_direction(self) -> int:
        """1 while time runs forward, -1 after an odd number of reversals."""
    @property
    def kernel(self) -> str:
        """The kernel the medium steps with."""
    @property
    def sweep_depth(self) -> int:
        """Time steps per pass over the medium (1 for single steps)."""
    @overload
    def advance(
        self, n: int, keys: str = "", probes: None = None, progress: _Progress = None
    ) -> None: ...
    @overload
    def advance(
        self,
        n: int,
        keys: str = "",
        *,
        probes: Sequence[tuple[int, int, int]],
        progress: _Progress = None,
    ) -> NDArray[np.float32]: ...
    @overload
    def advance(
        self,
        n: int,
        keys: str,
        probes: Sequence[tuple[int, int, int]],
        progress: _Progress = None,
    ) -> NDArray[np.float32]:
        """Run n frames; keys as the recorder's --keys ("r@540,r@560"), each on one of them.

        probes: cells (z, y, x) in current_field's index order; then returns (n, len(probes))
        float32, row t the cells at frame frame + t as current_field held them then (row 0:
        before the call). Outside 0 to 623: ValueError. Without probes, None.

        progress: None for a bar on a terminal or in Jupyter once the call has run a second
        (tqdm's when installed); True for one wherever stderr goes, False for none; a callable
        is called as progress(done, total) between calls of sweeps instead, and what it raises
        ends the call there, as Ctrl+C does.

        The GIL is released; Ctrl+C raises KeyboardInterrupt after the call of sweeps under way,
        with frame still naming the field. An n past frame 99999 raises ValueError.
        """
    @property
    def current_field(self) -> NDArray[np.float32]:
        """Read-only (624, 624, 624) float32 view of the level the picture shows, [x, y, z].

        A step makes other_field's level the current one and overwrites this array with the
        level after it, so step(other, current) on copies gives other_field after the step.
        The view names one of the two arrays, not the role: ask again after advance().
        After close() it reads zeros.
        """
    @property
    def other_field(self) -> NDArray[np.float32]:
        """Read-only (624, 624, 624) float32 view of the level after current_field's.

        The next step makes it the current level, and overwrites the array that is
        current_field now.
        """
    def picture(self) -> NDArray[np.uint8]:
        """(624, 624, 3) uint8 [row, column, rgb]: pixel for pixel the recorder's PNG."""
    def cross_section(self) -> NDArray[np.float32]:
        """(624, 624) float32 [row, column] = current_field[column, row, 312], a copy."""
    def axis(self) -> NDArray[np.float32]:
        """(624,) float32, axis[x] = current_field[x, 312, 312], a copy."""
    def frames(
        self,
        frames: str,
        keys: str = "",
        picture: bool = True,
        cross_section: bool = False,
        axis: bool = False,
    ) -> FrameIterator:
        """Iterate as the recorder writes: frames "FIRST-LAST[:STEP]" from the run's frame on.

        keys as the recorder's --keys (before LAST). Yields a Frame per frame of the range with
        the arrays asked for; at the end the run is at frame LAST.
        """
