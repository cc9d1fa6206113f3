#!/usr/bin/python3
"""The recorder's data file, read as its users read it: with Debian's h5py and ParaView's
Python (pvpython), and against the PNG frames of the same run; and what becomes of it when its
place is missing, read-only or a folder, when the disk fills, on Ctrl+C, over an existing file
and through a link.

Usage: record_data_test.py RECORDER [unittest arguments, e.g. a class name]
Run by Debian's python3, which has python3-h5py; pvpython must be on PATH.
"""
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import h5py
import numpy

from processor import runnableKernels
from run_support import folderContents, interruptWhenReady

RECORDER = os.path.realpath(sys.argv.pop(1))
HERE = os.path.dirname(os.path.realpath(__file__))
SIZE = 624
CENTRE = 312
PATIENCE = 600  # seconds; only a guard against a hung run
AMPLITUDE_SCALE = 0.037  # pixels of the amplitude curve per unit of cell value
REFERENCE_AMPLITUDE = 60  # pixels of the reference curve at full scale
LABEL_ROWS = [(0, 44), (578, 623)]  # the rows of the five labels, and the row not painted


def sliceColours(cells):
    """The colour ramp of the slice view applied to cells: levels truncated toward zero, green
    then red up to white for positive ones, red then green for negative ones, blue at half the
    magnitude, white from magnitude 511 on and for NaN."""
    with numpy.errstate(invalid="ignore"):
        clipped = numpy.where(numpy.isnan(cells), 1e9, cells).astype(numpy.float64)
        level = numpy.trunc(numpy.clip(clipped, -1e6, 1e6)).astype(numpy.int64)
    magnitude = numpy.abs(level)
    blue = magnitude // 2
    rising = numpy.minimum(magnitude, 255)
    over = numpy.where(magnitude <= 255, 0, magnitude - 255)
    red = numpy.where(level < 0, rising, over)
    green = numpy.where(level < 0, over, rising)
    colours = numpy.stack([red, green, blue], axis=-1)
    colours[magnitude >= 511] = 255
    return colours.astype(numpy.uint8)


def decodePng(path):
    """The picture as rows x columns x (red, green, blue), decoded by ffmpeg."""
    pixels = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo",
                             "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    return numpy.frombuffer(pixels, numpy.uint8).reshape(SIZE, SIZE, 3)


def expectedSeries(frames, reverseKey):
    """Per frame: (direction of time, source active) as the frames' stages give them: the
    source stops after frame 480; time runs backward from the frame after an r pressed at frame
    529 or later, and again forward from the frame after 575."""
    direction = 1
    series = {}
    for frame in range(frames[-1] + 1):
        series[frame] = (direction, 1 if frame <= 480 else 0)
        reversed = reverseKey is not None and frame == reverseKey and frame >= 529
        if frame == 575:
            reversed = not reversed
        if reversed:
            direction = -direction
    return [series[frame] for frame in frames]


class Scratch(unittest.TestCase):
    def setUp(self):
        # Cleanups run last first: files open in a test close, then its mounts go, then the
        # scratch folder.
        self.scratch = tempfile.mkdtemp(prefix="wave-medium-data-")
        self.addCleanup(shutil.rmtree, self.scratch)

    def path(self, *parts):
        return os.path.join(self.scratch, *parts)

    def record(self, *arguments):
        process = subprocess.run([RECORDER, *arguments], cwd=self.scratch, capture_output=True,
                                 text=True, timeout=PATIENCE)
        return process.returncode, process.stdout, process.stderr

    def everything(self):
        return folderContents(self.scratch)

    def mountTmpfs(self, name, options):
        """A tmpfs of its own at name in the scratch folder; the test is skipped where this
        user may not mount one."""
        os.mkdir(self.path(name))
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", self.path(name)],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a tmpfs here: {mounted.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", self.path(name)], check=False)

    def assertSeries(self, path, frames, reverseKey=None):
        """The file at path opens, and holds frames, in order, with the directions and source
        flags of the frames' stages; answers it open."""
        data = h5py.File(path, "r")
        self.addCleanup(data.close)
        n = len(frames)
        self.assertEqual(list(data["frame"][:]), frames)
        expected = expectedSeries(frames, reverseKey)
        self.assertEqual(list(data["time_direction"][:]), [d for d, _ in expected])
        self.assertEqual(list(data["source_active"][:]), [s for _, s in expected])
        self.assertEqual(data["slices"].shape, (n, SIZE, SIZE))
        self.assertEqual(data["axis"].shape, (n, SIZE))
        self.assertEqual(sorted(data["frames"].keys()), [f"frame_{f:05d}" for f in frames])
        return data


class Series(Scratch):
    """Short runs written as PNG frames and data together, read back with h5py."""

    def testFramesAttributesAndValues(self):
        version = self.record("--version")[1].split()[1]
        cases = [
            # frames, keys, and what is checked beside: the source's first frames; a reversal
            # by r at frame 540 long after the source stopped.
            ("0-30:3", None, list(range(0, 31, 3))),
            ("528-552:6", 540, list(range(528, 553, 6))),
        ]
        for frames, key, written in cases:
            with self.subTest(frames=frames):
                arguments = ["--frames", frames, "--data", "run.h5", "--out", "png"]
                if key is not None:
                    arguments += ["--keys", f"r@{key}"]
                self.assertEqual(self.record(*arguments), (0, "", ""))
                self.assertEqual(self.everything(), sorted(
                    ["run.h5", "run.xdmf", "png"] +
                    [os.path.join("png", f"frame_{f:05d}.png") for f in written]))
                data = self.assertSeries(self.path("run.h5"), written, key)

                attributes = {k: (v.decode() if isinstance(v, bytes) else int(v))
                              for k, v in data.attrs.items()}
                self.assertEqual(attributes.pop("command_line"),
                                 "wave-medium-record " + " ".join(arguments))
                self.assertIn(attributes.pop("kernel"), runnableKernels())
                self.assertIn("level[z][y][312]", attributes.pop("slice_plane"))
                self.assertIn("level[z][312][312]", attributes.pop("axis_line"))
                self.assertEqual(attributes, {
                    "medium_size": SIZE, "slice_column": CENTRE, "source_wavelength": 48,
                    "program": "wave-medium-record", "version": version})
                slices = data["slices"]
                self.assertEqual((slices.dtype, slices.chunks, slices.compression),
                                 (numpy.dtype("<f4"), (1, SIZE, SIZE), None))
                self.assertEqual(data["axis"].dtype, numpy.dtype("<f4"))
                self.assertEqual(slices.attrs["axes"].decode(), "frame z y")
                self.assertEqual(data["axis"].attrs["axes"].decode(), "frame z")

                for i, frame in enumerate(written):
                    cells = slices[i]
                    # The curve's values are the slice's centre row, bit for bit.
                    self.assertTrue(numpy.array_equal(data["axis"][i].view(numpy.uint32),
                                                      cells[:, CENTRE].view(numpy.uint32)))
                    # The slice view's pixels are the ramp's colours of the values, wherever
                    # neither labels nor curves nor marks lie over them.
                    shown = decodePng(self.path("png", f"frame_{frame:05d}.png"))
                    coloured = sliceColours(cells).transpose(1, 0, 2)  # to rows, columns
                    heights = numpy.abs(numpy.trunc(data["axis"][i] * AMPLITUDE_SCALE))
                    reach = int(max(heights.max(), REFERENCE_AMPLITUDE, 10)) + 2
                    rows = numpy.ones(SIZE, bool)
                    rows[CENTRE - reach:CENTRE + reach + 1] = False
                    for top, bottom in LABEL_ROWS:
                        rows[top:bottom + 1] = False
                    self.assertGreater(rows.sum(), 300)
                    self.assertTrue(numpy.array_equal(shown[rows], coloured[rows]),
                                    f"frame {frame}: slice colours differ from the PNG")
                if key is not None:
                    # Late frames show the waves themselves, not only black.
                    self.assertGreater(numpy.count_nonzero(sliceColours(slices[-1])), 1000)
                data.close()
                shutil.rmtree(self.path("png"))
                os.remove(self.path("run.h5"))
                os.remove(self.path("run.xdmf"))

    def testWholeLevelAndParaView(self):
        # The whole level at frame 12 of 0-30:6, and the series as ParaView's reader sees it.
        status = self.record("--frames", "0-30:6", "--data", "run.h5", "--volume", "12")
        self.assertEqual(status, (0, "", ""))
        written = list(range(0, 31, 6))
        data = self.assertSeries(self.path("run.h5"), written)
        self.assertEqual(list(data["levels"].keys()), ["frame_00012"])
        level = data["levels/frame_00012"]
        self.assertEqual((level.shape, level.dtype), ((SIZE, SIZE, SIZE), numpy.dtype("<f4")))
        self.assertEqual(level.attrs["axes"].decode(), "z y x")
        whole = level[...]
        i = written.index(12)
        self.assertTrue(numpy.array_equal(whole[:, :, CENTRE].view(numpy.uint32),
                                          data["slices"][i].view(numpy.uint32)))
        self.assertTrue(numpy.array_equal(whole[:, CENTRE, CENTRE].view(numpy.uint32),
                                          data["axis"][i].view(numpy.uint32)))
        # Source cells a wavelength from the centre have moved by frame 12.
        self.assertGreater(numpy.count_nonzero(whole != whole[1, 1, 1]), 1000)

        # A cell of the slice at frame 24 and one off the slice in the level of frame 12.
        z, y, x = 300, 290, 305
        asked = [f"24:slice:{z * SIZE + y}", f"12:level:{(z * SIZE + y) * SIZE + x}",
                 f"12:axis:{z}"]
        seen = subprocess.run(["pvpython", os.path.join(HERE, "paraview_read.py"),
                               self.path("run.xdmf"), *asked],
                              capture_output=True, text=True, timeout=PATIENCE)
        self.assertEqual(seen.returncode, 0, seen.stderr)
        report = json.loads(seen.stdout.splitlines()[-1])
        self.assertEqual(report["times"], [float(f) for f in written])
        for frame in written:
            arrays = report["steps"][str(frame)]
            self.assertEqual(sorted(arrays), ["axis", "level", "slice"] if frame == 12
                             else ["axis", "slice"])
            self.assertEqual(arrays["slice"]["dimensions"], [1, SIZE, SIZE])
            self.assertEqual(arrays["slice"]["bounds"], [CENTRE, CENTRE, 0, SIZE - 1, 0, SIZE - 1])
            self.assertEqual(arrays["axis"]["bounds"], [CENTRE, CENTRE, CENTRE, CENTRE, 0, SIZE - 1])
        self.assertEqual(report["steps"]["12"]["level"]["dimensions"], [SIZE, SIZE, SIZE])
        self.assertEqual(sorted(report["values"]), sorted([
            [24, "slice", z * SIZE + y, float(data["slices"][written.index(24), z, y])],
            [12, "level", (z * SIZE + y) * SIZE + x, float(whole[z, y, x])],
            [12, "axis", z, float(data["axis"][i, z])],
        ]))


    def testProbesOnEveryFrame(self):
        # Cells on the slice's plane, on the axis, off both, on the faces and corners, one twice;
        # read at every frame of 3-27, against the slices written every 6 frames and the whole
        # level at frame 15.
        cells = [(CENTRE, CENTRE, CENTRE), (300, 290, CENTRE), (330, 312, CENTRE), (300, 290, 305),
                 (312, 330, 290), (0, 0, 0), (SIZE - 1, SIZE - 1, SIZE - 1), (1, 622, 311),
                 (300, 290, 305), (CENTRE, 5, CENTRE)]
        arguments = ["--frames", "3-27:6", "--data", "run.h5", "--volume", "15"]
        for z, y, x in cells:
            arguments += ["--probe", f"{z},{y},{x}"]
        self.assertEqual(self.record(*arguments), (0, "", ""))
        written = list(range(3, 28, 6))
        data = self.assertSeries(self.path("run.h5"), written)
        probes = data["probes"]
        self.assertEqual((probes.shape, probes.dtype), ((25, len(cells)), numpy.dtype("<f4")))
        self.assertEqual(list(data["probe_frame"][:]), list(range(3, 28)))
        self.assertEqual(data["probe_cells"][...].tolist(), [list(cell) for cell in cells])
        values = probes[...].view(numpy.uint32)
        for i, frame in enumerate(written):
            for k, (z, y, x) in enumerate(cells):
                if x == CENTRE:
                    self.assertEqual(values[frame - 3, k],
                                     data["slices"][i, z, y].view(numpy.uint32), (frame, k))
        whole = data["levels/frame_00015"][...].view(numpy.uint32)
        for k, (z, y, x) in enumerate(cells):
            self.assertEqual(values[15 - 3, k], whole[z, y, x], k)
        # The source moves the cells near the centre from frame to frame.
        self.assertEqual(len(set(values[:, 0].tolist())), 25)


class Faults(Scratch):
    """Where the data file cannot be written or stops part-way: one line, the documented
    status, and nothing lost that was written before."""

    def hidden(self):
        return glob.glob(self.path(".*"))

    def testRefusedBeforeAnyWork(self):
        os.mkdir(self.path("folder.h5"))
        with open(self.path("earlier.txt"), "w") as earlier:
            earlier.write("kept\n")
        self.mountTmpfs("read-only", "ro,size=1m")
        cases = [
            ("missing/run.h5", "cannot write missing/run.h5: No such file or directory"),
            ("read-only/run.h5", "cannot write read-only/run.h5: Read-only file system"),
            ("folder.h5", "cannot write folder.h5: it is a folder"),
        ]
        before = self.everything()
        for name, says in cases:
            with self.subTest(name=name):
                status, out, err = self.record("--frames", "0-10", "--data", name)
                self.assertEqual((status, out, err), (2, "", f"wave-medium-record: {says}\n"))
                self.assertEqual(self.everything(), before)

    def testDiskFillingMidRunKeepsTheFramesBefore(self):
        # 10 MB: the file's first frames fit, 1.56 MB each, and then the disk is full.
        self.mountTmpfs("small", "size=10m")
        with open(self.path("small", "earlier.txt"), "w") as earlier:
            earlier.write("kept\n")
        status, out, err = self.record("--frames", "0-30", "--data", "small/run.h5",
                                       "--probe", "312,312,312")
        self.assertEqual((status, out), (1, ""), err)
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertTrue(lines[0].startswith(
            "wave-medium-record: cannot write small/run.h5: No space left on device; "
            "in small/run.h5: kept "), err)
        kept = int(lines[0].split("kept ")[1].split()[0])
        self.assertGreaterEqual(kept, 2)
        self.assertLess(kept, 31)
        self.assertIn(f"({0} to {kept - 1})", lines[0])
        data = self.assertSeries(self.path("small", "run.h5"), list(range(kept)))
        # The probes end with the last frame kept.
        self.assertEqual(list(data["probe_frame"][:]), list(range(kept)))
        self.assertEqual(data["probes"][:, 0].tolist(), data["axis"][:, CENTRE].tolist())
        self.assertEqual(sorted(os.listdir(self.path("small"))),
                         ["earlier.txt", "run.h5", "run.xdmf"])
        with open(self.path("small", "earlier.txt")) as earlier:
            self.assertEqual(earlier.read(), "kept\n")
        with open(self.path("small", "run.xdmf")) as description:
            self.assertEqual(description.read().count("<Time Value="), kept)

    def testInterruptKeepsAValidFile(self):
        # Three frames in: the temporary file holds more than two slices.
        status, out, err = interruptWhenReady(
            [RECORDER, "--frames", "0-5000:10", "--data", "run.h5"],
            lambda: any(os.path.getsize(p) > 3 * SIZE * SIZE * 4 for p in self.hidden()),
            PATIENCE, cwd=self.scratch)
        self.assertEqual((status, out), (128 + signal.SIGINT, ""), err)
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertIn("interrupted at frame", lines[0])
        kept = int(lines[0].split("kept ")[1].split()[0])
        self.assertGreaterEqual(kept, 3)
        self.assertSeries(self.path("run.h5"), list(range(0, 10 * kept, 10)))
        self.assertEqual(self.everything(), ["run.h5", "run.xdmf"])

    def testExistingFileReplacedOnlyWhole(self):
        for name in ("run.h5", "run.xdmf"):
            with open(self.path(name), "w") as old:
                old.write("an earlier run\n")
        # A run refused before any work leaves the earlier files as they were...
        status, _, err = self.record("--frames", "0-4", "--data", "run.h5", "--out", "run.h5")
        self.assertEqual(status, 2, err)
        for name in ("run.h5", "run.xdmf"):
            with open(self.path(name)) as old:
                self.assertEqual(old.read(), "an earlier run\n")
        # ...and a complete one replaces them.
        self.assertEqual(self.record("--frames", "0-4:2", "--data", "run.h5"), (0, "", ""))
        self.assertSeries(self.path("run.h5"), [0, 2, 4])
        self.assertEqual(self.everything(), ["run.h5", "run.xdmf"])

    def testThroughALink(self):
        # run.h5 -> files/real.h5, which does not exist yet: the data is written there, the link
        # stays, and the description beside the link names the file through it.
        os.mkdir(self.path("files"))
        os.symlink("files/real.h5", self.path("run.h5"))
        self.assertEqual(self.record("--frames", "0-2", "--data", "run.h5"), (0, "", ""))
        self.assertEqual(os.readlink(self.path("run.h5")), "files/real.h5")
        self.assertFalse(os.path.islink(self.path("files", "real.h5")))
        self.assertSeries(self.path("files", "real.h5"), [0, 1, 2])
        with open(self.path("run.xdmf")) as description:
            self.assertIn("run.h5:/frames/frame_00002/slice", description.read())
        self.assertEqual(self.everything(),
                         ["files", os.path.join("files", "real.h5"), "run.h5", "run.xdmf"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
