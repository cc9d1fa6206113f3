#!/usr/bin/python3
"""Checks that the installed module wave_medium draws frame 600 of a run reversed by r at 540
and 560 pixel for pixel as the installed recorder writes it, with nothing but the two packages
and what they depend on: the recorder's PNG is decoded here with zlib and NumPy.

Usage: /usr/bin/python3 scripts/check_module_frame.py
Runs wave-medium-record from PATH, then the module, one after the other (each takes the
medium's 1.94 GB), in a scratch folder; prints one line and exits 0 when the pictures match.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy

FRAME = 600
KEYS = "r@540,r@560"


def paeth(left, up, upLeft):
    estimate = left + up - upLeft
    distances = [abs(estimate - left), abs(estimate - up), abs(estimate - upLeft)]
    return [left, up, upLeft][distances.index(min(distances))]


def readPng(path):
    """The pixels of an 8-bit RGB PNG without interlacing, as (rows, columns, 3) uint8."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"check_module_frame: {path} is not a PNG file")
    offset, compressed = 8, b""
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 2, 0):
                sys.exit(f"check_module_frame: {path} is not 8-bit RGB without interlacing")
        elif kind == b"IDAT":
            compressed += body
        offset += 12 + length
    raw = zlib.decompress(compressed)
    stride = 3 * width
    rows = numpy.zeros((height, stride), numpy.int32)
    previous = numpy.zeros(stride, numpy.int32)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = numpy.frombuffer(raw, numpy.uint8, stride, start + 1).astype(numpy.int32)
        if kind == 0:
            row = line
        elif kind == 2:
            row = (line + previous) & 0xFF
        elif kind in (1, 3, 4):  # each byte depends on the one 3 bytes before it
            row = line.tolist()
            up = previous.tolist()
            for x in range(stride):
                left = row[x - 3] if x >= 3 else 0
                if kind == 1:
                    row[x] = (row[x] + left) & 0xFF
                elif kind == 3:
                    row[x] = (row[x] + (left + up[x]) // 2) & 0xFF
                else:
                    upLeft = up[x - 3] if x >= 3 else 0
                    row[x] = (row[x] + paeth(left, up[x], upLeft)) & 0xFF
            row = numpy.array(row, numpy.int32)
        else:
            sys.exit(f"check_module_frame: {path}: unknown filter {kind} on row {y}")
        rows[y] = row
        previous = row
    return rows.astype(numpy.uint8).reshape(height, width, 3)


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
    recorded = readPng(os.path.join(work, "frames", f"frame_{FRAME:05d}.png"))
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
