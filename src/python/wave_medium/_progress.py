"""How a long advance() shows that it works: a bar where someone watches (standard error on a
terminal, or a Jupyter kernel), tqdm's when it is installed and a line of text otherwise, or
the caller's own callback instead.

The run's module calls the callback between its calls of sweeps, holding the GIL, with the
frames done and the frames asked for; this module only chooses and draws the display.
"""

import contextlib
import sys
import time
import warnings

# Seconds a call runs before its bar shows where progress=None chose it: a short call, and a
# loop of them, stays quiet.
DELAY = 1.0


def _watched(stream):
    """Whether someone reads the stream as it is written: a terminal, or a Jupyter kernel's
    stream, which the notebook shows as it comes."""
    if stream is None:
        return False
    if type(stream).__module__.split(".")[0] == "ipykernel":
        return True
    try:
        return stream.isatty()
    except (AttributeError, ValueError):  # no isatty, or closed
        return False


class _TextBar:
    """One line on the stream, rewritten in place: where tqdm is not installed."""

    def __init__(self, total, done, stream):
        self.total, self.stream, self.start, self.startDone = total, stream, time.monotonic(), done
        self.update(done)

    def update(self, done):
        elapsed = time.monotonic() - self.start
        rate = (done - self.startDone) / elapsed if elapsed > 0 and done > self.startDone else 0
        speed = f", {rate:.1f} frames/s" if rate else ""
        self.stream.write(f"\radvance: {done}/{self.total} frames "
                          f"({100 * done // max(self.total, 1)} %){speed}")
        self.stream.flush()

    def close(self):
        self.stream.write("\n")
        self.stream.flush()


class _TqdmBar:
    def __init__(self, tqdm, total, done, stream):
        self.bar = tqdm(total=total, initial=done, unit="frame", desc="advance", file=stream,
                        dynamic_ncols=True)

    def update(self, done):
        self.bar.update(done - self.bar.n)

    def close(self):
        self.bar.close()


def _tqdmClass():
    """tqdm.auto's bar (a widget in Jupyter where ipywidgets is installed, text elsewhere), or
    None without tqdm."""
    try:
        with warnings.catch_warnings():
            # Without ipywidgets tqdm.auto warns in Jupyter and draws text, which shows as well.
            warnings.simplefilter("ignore")
            from tqdm.auto import tqdm
    except ImportError:
        return None
    return tqdm


class _Display:
    """The bar of one call, made at the first report past the delay (immediately when always)."""

    def __init__(self, always):
        self.always, self.start, self.bar = always, time.monotonic(), None

    def __call__(self, done, total):
        if self.bar is None:
            if not self.always and time.monotonic() - self.start < DELAY:
                return
            stream = sys.stderr
            tqdm = _tqdmClass()
            self.bar = (_TqdmBar(tqdm, total, done, stream) if tqdm is not None
                        else _TextBar(total, done, stream))
        else:
            self.bar.update(done)

    def close(self):
        if self.bar is not None:
            self.bar.close()


@contextlib.contextmanager
def _reporter(progress):
    """What the run's module is given for progress: None, the caller's callable, or a display
    closed when the call ends, whatever ends it."""
    if progress is None:
        display = _Display(always=False) if _watched(sys.stderr) else None
    elif progress is True:
        display = _Display(always=True)
    elif progress is False:
        display = None
    else:
        yield progress  # a callable, or what the run's module refuses with TypeError
        return
    if display is None:
        yield None
        return
    try:
        yield display
    finally:
        display.close()


def withProgress(runClass):
    """Gives runClass.advance its progress display, around the run's own advance."""
    native = runClass.advance

    def advance(self, n, keys="", probes=None, progress=None):
        with _reporter(progress) as report:
            return native(self, n, keys, probes, report)

    advance.__name__, advance.__qualname__ = "advance", "Run.advance"
    advance.__module__, advance.__doc__ = "wave_medium", native.__doc__
    runClass.advance = advance
