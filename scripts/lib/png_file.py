"""Writing 8-bit RGB PNG files, for the scripts that remake the pictures in docs/ and data/, and
reading them back with nothing but zlib and NumPy, for the module's check in a bare system."""

import struct
import zlib


def writePng(path, width, height, rows):
    """Writes rows (height rows of 3 * width RGB bytes, top row first) as an 8-bit RGB PNG,
    unfiltered and compressed at level 9, so that the same rows give the same bytes."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def paeth(left, up, upLeft):
    estimate = left + up - upLeft
    distances = [abs(estimate - left), abs(estimate - up), abs(estimate - upLeft)]
    return [left, up, upLeft][distances.index(min(distances))]


def readPng(path):
    """The pixels of an 8-bit RGB PNG without interlacing, as (rows, columns, 3) uint8; NumPy is
    imported here, as the writers need none."""
    import numpy as np

    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG file")
    offset, compressed = 8, b""
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 2, 0):
                raise ValueError(f"{path} is not 8-bit RGB without interlacing")
        elif kind == b"IDAT":
            compressed += body
        offset += 12 + length
    raw = zlib.decompress(compressed)
    stride = 3 * width
    rows = np.zeros((height, stride), np.int32)
    previous = np.zeros(stride, np.int32)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = np.frombuffer(raw, np.uint8, stride, start + 1).astype(np.int32)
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
            row = np.array(row, np.int32)
        else:
            raise ValueError(f"{path}: unknown filter {kind} on row {y}")
        rows[y] = row
        previous = row
    return rows.astype(np.uint8).reshape(height, width, 3)
