# The types of wave_medium's public names, for type checkers and editors. Their documentation is
# their docstrings, kept once where each is defined: in the extension modules' bindings, and in
# __init__.py for Source and spherical_source(): help(wave_medium.Run).

from collections.abc import Callable, Sequence
from types import TracebackType
from typing import overload

import numpy as np
from numpy.typing import NDArray

# What advance() takes as progress: None (a bar where someone watches), True, False, or a
# callable of (frames done, frames in all).
_Progress = bool | Callable[[int, int], object] | None

__all__ = ["Cube", "Frame", "FrameIterator", "Run", "Source", "kernels", "set_threads",
           "spherical_source", "step", "threads"]

def kernels() -> list[str]: ...

def threads() -> int: ...

def set_threads(count: int) -> None: ...

def step(current: NDArray[np.float32], other: NDArray[np.float32], kernel: str | None = None) -> None: ...

class Source:
    corner: tuple[int, int, int]
    impulses: NDArray[np.float64]
    start: int
    def __init__(self, corner: Sequence[int], impulses: NDArray[np.floating] | Sequence[object],
                 start: int = 0) -> None: ...
    @classmethod
    def at_cells(cls, cells: NDArray[np.integer] | Sequence[Sequence[int]],
                 impulses: NDArray[np.floating] | Sequence[object], start: int = 0) -> "Source": ...
    @property
    def steps(self) -> int: ...

def spherical_source(n: int = 624, steps: int = 481) -> Source: ...

class Cube:
    def __init__(self, current: NDArray[np.float32], other: NDArray[np.float32],
                 kernel: str | None = None) -> None: ...
    @property
    def current(self) -> NDArray[np.float32]: ...
    @property
    def other(self) -> NDArray[np.float32]: ...
    @property
    def steps(self) -> int: ...
    @property
    def kernel(self) -> str: ...
    @overload
    def advance(
        self,
        steps: int,
        depth: int | None = None,
        source: Source | None = None,
        probes: None = None,
        slice_x: None = None,
    ) -> None: ...
    @overload
    def advance(
        self,
        steps: int,
        depth: int | None = None,
        source: Source | None = None,
        *,
        probes: Sequence[tuple[int, int, int]],
        slice_x: None = None,
    ) -> NDArray[np.float32]: ...
    @overload
    def advance(
        self,
        steps: int,
        depth: int | None = None,
        source: Source | None = None,
        probes: None = None,
        *,
        slice_x: int,
    ) -> NDArray[np.float32]: ...
    @overload
    def advance(
        self,
        steps: int,
        depth: int | None = None,
        source: Source | None = None,
        *,
        probes: Sequence[tuple[int, int, int]],
        slice_x: int,
    ) -> tuple[NDArray[np.float32], NDArray[np.float32]]: ...
    def reverse(self) -> None: ...

class Frame:
    @property
    def number(self) -> int: ...
    @property
    def counter(self) -> int: ...
    @property
    def source_active(self) -> bool: ...
    @property
    def time_direction(self) -> int: ...
    @property
    def picture(self) -> NDArray[np.uint8] | None: ...
    @property
    def cross_section(self) -> NDArray[np.float32] | None: ...
    @property
    def axis(self) -> NDArray[np.float32] | None: ...

class FrameIterator:
    def __iter__(self) -> "FrameIterator": ...
    def __next__(self) -> Frame: ...

class Run:
    def __init__(self, kernel: str | None = None, sweep_depth: int | None = None) -> None: ...
    def __enter__(self) -> "Run": ...
    def __exit__(
        self,
        exc_type: type[BaseException] | None,
        exc: BaseException | None,
        traceback: TracebackType | None,
        /,
    ) -> None: ...
    def close(self) -> None: ...
    @property
    def closed(self) -> bool: ...
    @property
    def busy(self) -> bool: ...
    @property
    def frame(self) -> int: ...
    @property
    def counter(self) -> int: ...
    @property
    def source_active(self) -> bool: ...
    @property
    def time_direction(self) -> int: ...
    @property
    def kernel(self) -> str: ...
    @property
    def sweep_depth(self) -> int: ...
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
    ) -> NDArray[np.float32]: ...
    @property
    def current_field(self) -> NDArray[np.float32]: ...
    @property
    def other_field(self) -> NDArray[np.float32]: ...
    def picture(self) -> NDArray[np.uint8]: ...
    def cross_section(self) -> NDArray[np.float32]: ...
    def axis(self) -> NDArray[np.float32]: ...
    def frames(
        self,
        frames: str,
        keys: str = "",
        picture: bool = True,
        cross_section: bool = False,
        axis: bool = False,
    ) -> FrameIterator: ...
