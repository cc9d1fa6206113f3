#!/usr/bin/python3
"""The recorder's data file, read as its users read it: with Debian's h5py and ParaView's
Python (pvpython), and against the PNG frames of the same run; and what becomes of it when its
place is missing, read-only or a folder, when the disk fills or a file-size limit is reached,
on Ctrl+C, over an existing file, through a link, and when a call throws or fails where a
healthy machine's would not.

Usage: record_data_test.py RECORDER SHIM [unittest arguments, e.g. a class name]
SHIM is the library that makes chosen calls of the recorder throw or fail.
Run by Debian's python3, which has python3-h5py; pvpython must be on PATH.
"""
import glob
import json
import resource
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import time
import unittest

import h5py
import numpy

from processor import runnableKernels
from run_support import folderContents, interruptWhenReady

RECORDER = os.path.realpath(sys.argv.pop(1))
SHIM = os.path.realpath(sys.argv.pop(1))
HERE = os.path.dirname(os.path.realpath(__file__))
SIZE = 624
CENTRE = 312
PATIENCE = 600  # seconds; only a guard against a hung run
AMPLITUDE_SCALE = 0.037  # pixels of the amplitude curve per unit of cell value
REFERENCE_AMPLITUDE = 60  # pixels of the reference curve at full scale
LOW_AS = 1_950_000 * 1024  # bytes of address space: enough to start, too little to run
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


def waitUntil(condition):
    """Waits for condition() to hold; fails when PATIENCE runs out (a hang, not a timing)."""
    deadline = time.monotonic() + PATIENCE
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"not within {PATIENCE} s")
        time.sleep(0.01)


def signalPending(pid, number):
    """Whether signal number waits, not yet taken, for process pid."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("ShdPnd:"):
                return bool(int(line.split()[1], 16) >> (number - 1) & 1)
    return False


def running(pid):
    """Whether process pid runs (an ended one that no one has reaped does not)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class Scratch(unittest.TestCase):
    def setUp(self):
        # Cleanups run last first: files open in a test close, then its mounts go, then the
        # scratch folder.
        self.scratch = tempfile.mkdtemp(prefix="wave-medium-data-")
        self.addCleanup(shutil.rmtree, self.scratch)

    def path(self, *parts):
        return os.path.join(self.scratch, *parts)

    def record(self, *arguments, env=None, preexec_fn=None):
        process = subprocess.run([RECORDER, *arguments], cwd=self.scratch, capture_output=True,
                                 text=True, timeout=PATIENCE, env=env, preexec_fn=preexec_fn)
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
        # The axes are dimension scales of their names; no group of frames beside them.
        self.assertEqual([dim[0].name for dim in data["slices"].dims], ["/frame", "/z", "/y"])
        self.assertEqual([dim[0].name for dim in data["axis"].dims], ["/frame", "/z"])
        self.assertNotIn("frames", data)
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

                # Text comes as str, not bytes.
                attributes = {k: (v if isinstance(v, str) else int(v))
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
                self.assertEqual(slices.attrs["axes"], "frame z y")
                self.assertEqual(data["axis"].attrs["axes"], "frame z")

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

    def testFollowedWhileWritten(self):
        # A reader in single-writer/multiple-reader mode opens the growing (hidden) file and
        # sees rows arrive while the recorder runs, each as the finished file holds it.
        process = subprocess.Popen([RECORDER, "--frames", "0-400:8", "--data", "run.h5"],
                                   cwd=self.scratch, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        seen = {}  # row -> (frame, slice) as read while the recorder ran
        counts = []
        data = None
        while process.poll() is None:
            if data is None:
                growing = [p for p in glob.glob(self.path(".run.h5.*"))
                           if not p.endswith(".reserve") and ".reserve." not in p]
                try:
                    data = h5py.File(growing[0], "r", libver="latest", swmr=True)
                except (IndexError, OSError):
                    time.sleep(0.01)  # not made yet, or not yet open to readers
                    continue
                self.addCleanup(data.close)
            data["frame"].refresh()
            rows = data["frame"].shape[0]
            if rows == 0 or (counts and counts[-1] == rows):
                time.sleep(0.01)  # between looks at the file, not a wait for it
                continue
            counts.append(rows)
            data["slices"].refresh()
            row = rows - 1
            seen[row] = (int(data["frame"][row]), data["slices"][row])
        self.assertEqual(process.communicate(), ("", ""))
        self.assertEqual(process.returncode, 0)
        # Rows arrived one after another, several of them before the run ended.
        self.assertGreaterEqual(len(counts), 3, counts)
        self.assertEqual(counts, sorted(counts))
        self.assertLess(counts[0], 51)
        final = self.assertSeries(self.path("run.h5"), list(range(0, 401, 8)))
        for row, (frame, cells) in seen.items():
            self.assertEqual(frame, 8 * row)
            self.assertTrue(numpy.array_equal(cells.view(numpy.uint32),
                                              final["slices"][row].view(numpy.uint32)), row)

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
        self.assertEqual(list(data["level_frame"]), [15])
        whole = data["levels"][0].view(numpy.uint32)
        for k, (z, y, x) in enumerate(cells):
            self.assertEqual(values[15 - 3, k], whole[z, y, x], k)
        # The source moves the cells near the centre from frame to frame.
        self.assertEqual(len(set(values[:, 0].tolist())), 25)
        # Named axes, as the slices' are.
        self.assertEqual([dim[0].name for dim in probes.dims], ["/probe_frame", "/probe"])
        self.assertEqual([dim[0].name for dim in data["probe_cells"].dims], ["/probe", "/zyx"])
        self.assertIsInstance(probes.attrs["axes"], str)


def startXServer():
    """A plain Xvfb on the first free display, once it takes clients: (process, display). It
    names its display before it takes them, and without -noreset it would reset as its first
    client leaves."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "640x480x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=[write],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        raise AssertionError("Xvfb did not start")
    display = ":" + number
    deadline = time.monotonic() + PATIENCE
    while subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                         capture_output=True).returncode != 0:
        if time.monotonic() > deadline or server.poll() is not None:
            server.kill()
            raise AssertionError(f"Xvfb on {display} takes no clients")
        time.sleep(0.1)
    return server, display


class Readers(unittest.TestCase):
    """One run to frame 600 with its whole level, read as h5py, xarray and ParaView read it."""

    WRITTEN = [0, 200, 400, 600]

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="wave-medium-data-")
        process = subprocess.run([RECORDER, "--frames", "0-600:200", "--data", "run.h5",
                                  "--volume", "600", "--probe", "312,312,312"], cwd=cls.scratch,
                                 capture_output=True, text=True, timeout=PATIENCE)
        if process.returncode != 0:
            shutil.rmtree(cls.scratch)
            raise AssertionError(process.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def setUp(self):
        self.data = h5py.File(os.path.join(self.scratch, "run.h5"), "r")
        self.addCleanup(self.data.close)

    def pvpython(self, *arguments, environment=None):
        """What paraview_read.py reports, run in the run's folder."""
        seen = subprocess.run(["pvpython", os.path.join(HERE, "paraview_read.py"), *arguments],
                              cwd=self.scratch, capture_output=True, text=True, timeout=PATIENCE,
                              env=environment)
        self.assertEqual(seen.returncode, 0, seen.stderr[:3000])
        return json.loads(seen.stdout.splitlines()[-1])

    def testDescriptionsAreATimeStepAFrame(self):
        # Read as XML: each written frame a uniform grid of its own in one temporal collection,
        # its row of the slices named through the reader's hyperslab suffix; the whole levels
        # the steps of a description of their own.
        data = os.path.join(os.path.realpath(self.scratch), "run.h5")
        for name, collection, grid, rows, shape in [
                ("run.xdmf", "slices", "slice", self.WRITTEN, "624 624"),
                ("run.levels.xdmf", "levels", "level", [600], "624 624 624")]:
            with self.subTest(description=name):
                root = ElementTree.parse(os.path.join(self.scratch, name)).getroot()
                self.assertEqual((root.tag, root.get("Version")), ("Xdmf", "3.0"))
                grids = root.findall("Domain/Grid")
                self.assertEqual([(g.get("Name"), g.get("CollectionType")) for g in grids],
                                 [(collection, "Temporal")])
                steps = grids[0].findall("Grid")
                self.assertEqual([(s.get("GridType"), s.find("Time").get("Value")) for s in steps],
                                 [("Uniform", str(frame)) for frame in rows])
                for row, step in enumerate(steps):
                    attributes = step.findall("Attribute")
                    self.assertEqual([a.get("Name") for a in attributes], [grid])
                    zeros = " ".join("0" for _ in shape.split())
                    ones = " ".join("1" for _ in shape.split())
                    self.assertEqual(attributes[0].find("DataItem").text,
                                     f"{data}:/{collection}|{row} {zeros}:1 {ones}:1 {shape}:"
                                     f"{len(rows)} {shape}")

    def testWholeLevel(self):
        self.assertEqual(sorted(os.listdir(self.scratch)),
                         ["run.h5", "run.levels.xdmf", "run.xdmf"])
        self.assertEqual(list(self.data["level_frame"]), [600])
        levels = self.data["levels"]
        self.assertEqual((levels.shape, levels.dtype, levels.chunks),
                         ((1, SIZE, SIZE, SIZE), numpy.dtype("<f4"), (1, 1, SIZE, SIZE)))
        self.assertEqual(levels.attrs["axes"], "level_frame z y x")
        self.assertEqual([dim[0].name for dim in levels.dims], ["/level_frame", "/z", "/y", "/x"])
        whole = levels[0]
        i = self.WRITTEN.index(600)
        self.assertTrue(numpy.array_equal(whole[:, :, CENTRE].view(numpy.uint32),
                                          self.data["slices"][i].view(numpy.uint32)))
        self.assertTrue(numpy.array_equal(whole[:, CENTRE, CENTRE].view(numpy.uint32),
                                          self.data["axis"][i].view(numpy.uint32)))
        self.assertGreater(numpy.count_nonzero(whole != whole[1, 1, 1]), 1000)

    def testXarray(self):
        import xarray
        with xarray.open_dataset(os.path.join(self.scratch, "run.h5"),
                                 engine="h5netcdf") as opened:
            self.assertEqual(opened["slices"].dims, ("frame", "z", "y"))
            self.assertEqual(opened["axis"].dims, ("frame", "z"))
            self.assertEqual(opened["time_direction"].dims, ("frame",))
            self.assertEqual(opened["levels"].dims, ("level_frame", "z", "y", "x"))
            self.assertEqual(list(opened["frame"].values), self.WRITTEN)
            self.assertEqual(list(opened["z"].values), list(range(SIZE)))
            self.assertEqual((opened["frame"].attrs["units"], opened["z"].attrs["units"]),
                             ("frames", "cells"))
            self.assertNotIn("units", opened["slices"].attrs)
            self.assertIn("no physical unit", opened["slices"].attrs["comment"])
            self.assertIn("window column", opened["z"].attrs["long_name"])
            self.assertEqual(opened.attrs["program"], "wave-medium-record")
            at600 = opened["slices"].sel(frame=600)
            self.assertTrue(numpy.array_equal(at600.values.view(numpy.uint32),
                                              self.data["slices"][3].view(numpy.uint32)))
            self.assertEqual(float(opened["slices"].sel(frame=600, z=300, y=290)),
                             float(self.data["slices"][3, 300, 290]))
            self.assertEqual(float(opened["levels"].sel(level_frame=600, z=300, y=290, x=305)),
                             float(self.data["levels"][0, 300, 290, 305]))
            self.assertEqual(opened["probes"].dims, ("probe_frame", "probe"))
            self.assertEqual(opened["probe_cells"].dims, ("probe", "zyx"))
            self.assertEqual(float(opened["probes"].sel(probe_frame=600, probe=0)),
                             float(self.data["slices"][3, CENTRE, CENTRE]))

    def testParaViewReadsEveryStepByABareName(self):
        # Opened as "run.xdmf" from its own folder: each frame a step holding the slice alone.
        z, y, x = 300, 290, 305
        report = self.pvpython("run.xdmf", f"600:slice:{z * SIZE + y}", f"0:slice:{z * SIZE + y}")
        self.assertEqual(report["times"], [float(f) for f in self.WRITTEN])
        for frame in self.WRITTEN:
            self.assertEqual(report["steps"][str(frame)], {"slice": {
                "dimensions": [1, SIZE, SIZE],
                "bounds": [CENTRE, CENTRE, 0, SIZE - 1, 0, SIZE - 1]}})
        self.assertEqual(sorted(report["values"]), sorted([
            [600, "slice", z * SIZE + y, float(self.data["slices"][3, z, y])],
            [0, "slice", z * SIZE + y, float(self.data["slices"][0, z, y])]]))
        # The whole levels, in the same cells, from a description of their own.
        report = self.pvpython("run.levels.xdmf", f"600:level:{(z * SIZE + y) * SIZE + x}")
        self.assertEqual(report["times"], [600.0])
        self.assertEqual(report["steps"]["600"]["level"]["bounds"],
                         [0, SIZE - 1, 0, SIZE - 1, 0, SIZE - 1])
        self.assertEqual(report["values"], [[600, "level", (z * SIZE + y) * SIZE + x,
                                             float(self.data["levels"][0, z, y, x])]])

    def testParaViewShowsTheSliceAsASurface(self):
        # In a render view by default, at frame 600 (the frame of the whole level), the slice is
        # drawn coloured by its values over the plane, not as an outline.
        server, display = startXServer()
        self.addCleanup(server.wait)
        self.addCleanup(server.kill)
        picture = os.path.join(self.scratch, "shown.png")
        self.addCleanup(lambda: os.path.exists(picture) and os.remove(picture))
        report = self.pvpython("run.xdmf", "--show", "600", picture,
                               environment=dict(os.environ, DISPLAY=display))
        self.assertIn(report["shown"]["representation"].strip("'"), ("Slice", "Surface"))
        self.assertEqual(report["shown"]["colour"], ["POINTS", "slice"])
        pixels = subprocess.run(["ffmpeg", "-v", "error", "-i", picture, "-f", "rawvideo",
                                 "-pix_fmt", "rgb24", "-"], capture_output=True,
                                check=True).stdout
        shown = numpy.frombuffer(pixels, numpy.uint8).reshape(400, 400, 3)
        background = shown[0, 0]
        covered = numpy.any(shown != background, axis=2)
        # An outline covers a few per cent of the picture; the plane, most of its middle.
        self.assertGreater(covered.mean(), 0.3)
        self.assertGreater(len(numpy.unique(shown[covered].reshape(-1, 3), axis=0)), 20)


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
            ("missing/deeper/run.h5",
             "cannot create the folder missing/deeper: No such file or directory"),
            ("read-only/run.h5", "cannot write read-only/run.h5: Read-only file system"),
            ("folder.h5", "cannot write folder.h5: it is a folder"),
        ]
        before = self.everything()
        for name, says in cases:
            with self.subTest(name=name):
                status, out, err = self.record("--frames", "0-10", "--data", name)
                self.assertEqual((status, out, err), (2, "", f"wave-medium-record: {says}\n"))
                self.assertEqual(self.everything(), before)

    def testMissingFolderMade(self):
        # Made, one level, as --out makes its own; and gone again when nothing was kept.
        self.assertEqual(self.record("--frames", "0-2", "--data", "new/run.h5"), (0, "", ""))
        self.assertSeries(self.path("new", "run.h5"), [0, 1, 2])
        self.assertEqual(self.everything(), ["new", os.path.join("new", "run.h5"),
                                             os.path.join("new", "run.xdmf")])
        # Refused after every output was prepared: too little address space for the medium.
        process = subprocess.run(
            [RECORDER, "--frames", "0-2", "--data", "other/run.h5"], cwd=self.scratch,
            capture_output=True, text=True, timeout=PATIENCE,
            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (LOW_AS, LOW_AS)))
        self.assertEqual(process.returncode, 1, process.stderr)
        self.assertFalse(os.path.exists(self.path("other")))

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

    def withFaults(self, **faults):
        return dict(os.environ, LD_PRELOAD=SHIM, ASAN_OPTIONS="verify_asan_link_order=0",
                    **faults)

    def processesInScratch(self):
        """The processes whose command line names the scratch folder (an ffmpeg left behind
        writes into it)."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as line:
                    if self.scratch.encode() in line.read():
                        found.append(int(pid))
            except OSError:
                pass
        return found

    def emptyScratch(self):
        for name in os.listdir(self.scratch):
            if os.path.isdir(self.path(name)):
                shutil.rmtree(self.path(name))
            else:
                os.remove(self.path(name))

    def testAThrowAbandonsEveryOutput(self):
        # On the thread that writes the frames (the third PNG), and on the main thread while the
        # outputs are prepared, ffmpeg already started: the outputs are abandoned as after a
        # failed write, ffmpeg ends, and nothing hidden stays.
        arguments = ["--frames", "0-20", "--out", "png", "--video", "film.mp4", "--data",
                     "run.h5"]
        cases = [
            ({"FAULT_THROW_PNG": "3"}, "out of memory; in png: kept 2 finished frames (0 to 1); "
             "no film was written; in run.h5: kept 2 finished frames (0 to 1)",
             ["png", "png/frame_00000.png", "png/frame_00001.png", "run.h5", "run.xdmf"]),
            ({"FAULT_THROW_HDF5_CREATE": "1"}, "an unexpected failure: the data file's library "
             "threw; in png: no frames were finished; no film was written; "
             "no data file was written", []),
        ]
        for faults, says, left in cases:
            with self.subTest(faults=faults):
                self.emptyScratch()
                status = self.record(*arguments, env=self.withFaults(**faults))
                self.assertEqual(status, (1, "", f"wave-medium-record: {says}\n"))
                self.assertEqual(self.everything(), left)
                self.assertEqual(self.processesInScratch(), [])
                if left:
                    self.assertSeries(self.path("run.h5"), [0, 1]).close()

    def testDescriptionNeverBesideOtherFrames(self):
        # The description cannot take its name: the new data stands alone, not beside the last
        # run's description of other frames.
        for name in ("run.h5", "run.xdmf"):
            with open(self.path(name), "w") as old:
                old.write("an earlier run\n")
        status = self.record("--frames", "0-2", "--data", "run.h5",
                             env=self.withFaults(FAULT_FAIL_RENAME=".xdmf"))
        self.assertEqual(status, (1, "", "wave-medium-record: cannot write run.xdmf: "
                                  "Input/output error (run.h5 was written without it)\n"))
        self.assertEqual(self.everything(), ["run.h5"])
        self.assertSeries(self.path("run.h5"), [0, 1, 2])

    def testReserveFreedBeforeTheClose(self):
        # The disk fills after the last frame: the room kept beside the file is given up before
        # the file is closed, so that the close can take it.
        status = self.record("--frames", "0-2", "--data", "run.h5",
                             env=self.withFaults(FAULT_FULL_AT_CLOSE="1"))
        self.assertEqual(status, (0, "", ""))
        self.assertEqual(self.everything(), ["run.h5", "run.xdmf"])
        self.assertSeries(self.path("run.h5"), [0, 1, 2])

    def testFileSizeLimitKeepsTheFramesBefore(self):
        # ulimit -f, with SIGXFSZ ignored (trap '' XFSZ) and left at its default, which ends a
        # process at the limit: one line, status 1, and the PNG files and the data file keep
        # what they had finished. The data file reaches 60 MiB first, after three dozen frames.
        def limited(kilobytes, ignored):
            def limit():
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN if ignored else signal.SIG_DFL)
                resource.setrlimit(resource.RLIMIT_FSIZE,
                                   (kilobytes * 1024, resource.RLIM_INFINITY))
            return limit

        everything = ["--out", "png", "--video", "film.mp4", "--data", "run.h5"]
        cases = [
            (60 * 1024, everything, "cannot write run.h5: File too large; in png: kept "),
            # A PNG reaches 16 KiB within the first frames; the film is dropped, as after any
            # failure, but without ffmpeg's own lines.
            (16, ["--out", "png"], "cannot write png/frame_"),
            (16, ["--video", "film.mp4"],
             "cannot write film.mp4: File too large; no film was written"),
        ]
        for kilobytes, outputs, begins in cases:
            for ignored in (True, False):
                with self.subTest(kilobytes=kilobytes, outputs=outputs, ignored=ignored):
                    self.emptyScratch()
                    status, out, err = self.record("--frames", "0-400:4", *outputs,
                                                   preexec_fn=limited(kilobytes, ignored))
                    self.assertEqual((status, out), (1, ""), err)
                    lines = err.splitlines()
                    self.assertEqual(len(lines), 1, err)
                    self.assertTrue(lines[0].startswith("wave-medium-record: " + begins), err)
                    left = self.everything()
                    self.assertFalse([name for name in left if "/." in "/" + name], left)
                    pngs = sorted(name for name in left if name.startswith("png/"))
                    if "--out" in outputs:
                        kept = int(lines[0].split("in png: kept ")[1].split()[0]) \
                            if "in png: kept " in lines[0] else 0
                        self.assertEqual(pngs, [f"png/frame_{f:05d}.png"
                                                for f in range(0, 4 * kept, 4)])
                    if "--data" in outputs:
                        kept = int(lines[0].split("in run.h5: kept ")[1].split()[0])
                        self.assertGreaterEqual(kept, 5)
                        self.assertSeries(self.path("run.h5"),
                                          list(range(0, 4 * kept, 4))).close()
                        self.assertLessEqual(os.path.getsize(self.path("run.h5")),
                                             kilobytes * 1024)
                    self.assertNotIn("film.mp4", left)

    def testSecondInterruptEndsALongFinishAtOnce(self):
        # An ffmpeg that takes every frame and then hangs instead of closing the film, deaf to
        # SIGINT and SIGTERM. The first Ctrl+C lets the finish go on; the second ends the
        # recorder, its ffmpeg and every file not yet finished.
        os.mkdir(self.path("bin"))
        os.mkdir(self.path("out"))
        stuck = self.path("bin", "stuck")
        ffmpeg = self.path("bin", "ffmpeg")
        with open(ffmpeg, "w") as fake:
            fake.write("#!/bin/sh\n"
                       "trap '' INT TERM HUP\n"
                       "for last; do :; done\n"
                       "printf 'half a film' > \"${last#file:}\"\n"
                       "cat > /dev/null\n"
                       f"echo $$ > {stuck}.new && mv {stuck}.new {stuck}\n"
                       "exec sleep 100000\n")
        os.chmod(ffmpeg, 0o755)
        process = subprocess.Popen(
            [RECORDER, "--frames", "0-2", "--out", "out/png", "--video", "out/film.mp4",
             "--data", "out/run.h5"], cwd=self.scratch, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True,
            env=dict(os.environ, PATH=self.path("bin") + ":" + os.environ["PATH"]))
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        waitUntil(lambda: os.path.exists(stuck) or process.poll() is not None)
        if process.poll() is not None:
            self.fail(f"ended early: {process.communicate()}")
        with open(stuck) as pid:
            encoder = int(pid.read())
        self.addCleanup(lambda: running(encoder) and os.kill(encoder, signal.SIGKILL))
        process.send_signal(signal.SIGINT)
        # The first is taken before the second is sent, or the two would count as one.
        waitUntil(lambda: not signalPending(process.pid, signal.SIGINT))
        self.assertIsNone(process.poll())
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=PATIENCE)
        self.assertEqual((process.returncode, out, err), (128 + signal.SIGINT, "",
                         "wave-medium-record: interrupted again, so stopped at once; only the "
                         "files already finished stay\n"))
        self.assertEqual(folderContents(self.path("out")), ["png"] + [
            os.path.join("png", f"frame_{f:05d}.png") for f in range(3)])
        waitUntil(lambda: not running(encoder))

    def testFilmAtItsLimitKeepsTheFramesBefore(self):
        # The recorder keeps room below the limit for the frames that ffmpeg may hold back (64
        # at their unencoded size) and for its closing (1 MiB): 1 KiB more lets the film take
        # frames until ffmpeg's first buffer of output lands, then it is closed with them.
        held = 65 * SIZE * SIZE * 3 // 2 + 1024 * 1024 + 64 * 401
        limit = held + 1024

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))

        status, out, err = self.record("--frames", "0-400", "--video", "film.mp4",
                                       preexec_fn=limited)
        self.assertEqual((status, out), (1, ""), err)
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        begins = "wave-medium-record: cannot write film.mp4: File too large; in film.mp4: kept "
        self.assertTrue(lines[0].startswith(begins), err)
        kept = int(lines[0][len(begins):].split()[0])
        self.assertIn(f"(0 to {kept - 1})", lines[0])
        self.assertLess(kept, 401)
        self.assertEqual(self.everything(), ["film.mp4"])
        self.assertLessEqual(os.path.getsize(self.path("film.mp4")), limit)
        probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams",
                                "v:0", "-show_entries", "stream=nb_read_frames", "-of",
                                "csv=p=0", self.path("film.mp4")],
                               capture_output=True, text=True, check=True)
        self.assertEqual(int(probe.stdout), kept)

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
            self.assertIn(f">{self.path('run.h5')}:/slices|2 0 0:", description.read())
        self.assertEqual(self.everything(),
                         ["files", os.path.join("files", "real.h5"), "run.h5", "run.xdmf"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
