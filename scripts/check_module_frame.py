#!/usr/bin/python3
"""Checks that the installed module wave_medium draws frame 600 of a run reversed by r at 540
and 560 pixel for pixel as the installed recorder writes it, with nothing but the two packages
and what they depend on: the recorder's PNG is decoded by lib/png_file.py with zlib and NumPy.

Usage: /usr/bin/python3 scripts/check_module_frame.py
Runs wave-medium-record from PATH, then the module, one after the other (each takes the
medium's 1.94 GB), in a scratch folder; prints one line and exits 0 when the pictures match.
"""
import os
import subprocess
import sys
import tempfile

import numpy

sys.dont_write_bytecode = True  # no cache files beside the script
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from png_file import readPng  # noqa: E402

FRAME = 600
KEYS = "r@540,r@560"


def main():
    if sys.argv[1:] in (["--help"], ["-h"]):
        print(__doc__.split("Usage: /usr/bin/python3 ", 1)[1].replace(
            "scripts/check_module_frame.py", "usage: scripts/check_module_frame.py", 1), end="")
        return 0
    if sys.argv[1:]:
        sys.exit(f"check_module_frame: unknown argument {sys.argv[1]} (see --help)")
    import wave_medium

    work = tempfile.mkdtemp(prefix="check-module-frame-")
    subprocess.run(["wave-medium-record", "--frames", f"{FRAME}-{FRAME}", "--keys", KEYS,
                    "--out", "frames"], cwd=work, check=True)
    try:
        recorded = readPng(os.path.join(work, "frames", f"frame_{FRAME:05d}.png"))
    except ValueError as unreadable:
        sys.exit(f"check_module_frame: {unreadable}")
    with wave_medium.Run() as run:
        run.advance(FRAME, keys=KEYS)
        picture = run.picture()
        frame = run.frame
    differ = int(numpy.count_nonzero((picture != recorded).any(axis=2)))
    print(f"check_module_frame: {wave_medium.__file__}: frame {frame} with keys {KEYS}: "
          f"{picture.shape} against the recorder's {recorded.shape}, {differ} pixels differ")
    return 0 if frame == FRAME and picture.shape == recorded.shape and differ == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
