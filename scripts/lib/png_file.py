"""Writing 8-bit RGB PNG files, for the scripts that remake the pictures in docs/ and data/."""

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
