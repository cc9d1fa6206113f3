#!/usr/bin/env python3
"""The headless recorder, run as a user would: its refusals, its files and its frames.

Usage: record_test.py RECORDER PROGRAM SHIM [unittest arguments, e.g. a class name]
RECORDER and PROGRAM are the built wave-medium-record and wave-medium, SHIM the library that
scripts the keys of the real program under the dummy video driver.
RECORD_TEST_REVERSAL=1 adds a comparison across a real reversal (frames 529 to 532), which
costs two runs of over 530 frames.
"""
import json
import os
import pty
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from processor import kernelRefusals, runnableKernels
from run_support import folderContents, interruptWhenReady

RECORDER = os.path.realpath(sys.argv.pop(1))
PROGRAM = os.path.realpath(sys.argv.pop(1))
SHIM = os.path.realpath(sys.argv.pop(1))
SIZE = 624
PATIENCE = 600  # seconds; only a guard against a hung run
MEDIUM_KB = 1_900_000  # the two levels of the medium, as resident kilobytes once touched


def decodeRgb(path):
    """The picture in path as packed rgb24 bytes, decoded by ffmpeg (not by the recorder's
    libpng), with its width and height."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0",
                            "-show_entries", "stream=width,height", "-of", "json", path],
                           capture_output=True, text=True, check=True)
    stream = json.loads(probe.stdout)["streams"][0]
    pixels = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-frames:v", "1",
                             "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                            capture_output=True, check=True).stdout
    return stream["width"], stream["height"], pixels


def pngNames(frames):
    return [f"frame_{frame:05d}.png" for frame in frames]


class Scratch(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="wave-medium-record-")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def path(self, *parts):
        return os.path.join(self.scratch, *parts)

    def record(self, *arguments, env=None):
        """Runs the recorder in the scratch folder; answers (status, stdout, stderr, peak
        resident kilobytes of that run)."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.Popen([RECORDER, *arguments], cwd=self.scratch,
                                       env=env or os.environ, stdout=out, stderr=err)
            try:
                _, status, usage = os.wait4(process.pid, 0)
            finally:
                process.returncode = 0  # reaped above
            out.seek(0)
            err.seek(0)
            return (os.waitstatus_to_exitcode(status), out.read().decode(), err.read().decode(),
                    usage.ru_maxrss)

    def everything(self):
        return folderContents(self.scratch)


class Refusals(Scratch):
    """Bad requests end with status 2 and one line, before the medium is touched, and leave
    nothing behind."""

    def testRefusedBeforeAnyWork(self):
        noFfmpeg = dict(os.environ, PATH=self.path("empty-path"))
        cases = [
            ([], None, "--frames is missing"),
            (["--frames", "5-1", "--out", "d"], None, "first frame lies after the last"),
            (["--frames", "0-10"], None, "nothing to write"),
            (["--frames", "0-10", "--out", "d", "--keys", "b@3"], None, "b saves a capture"),
            (["--frames", "0-10", "--out", "d", "--keys", "r@10"], None, "not before the last"),
            (["--frames", "0-10", "--out", "d", "--bogus"], None, "unknown option '--bogus'"),
            (["--frames", "0-10", "--video", "film.avi"], None, "name it FILE.mp4"),
            (["--frames", "0-10", "--video", "film.mp4"], noFfmpeg, "ffmpeg is not on PATH"),
            (["--frames", "0-10", "--out", "d", "--video", "film.mp4"], noFfmpeg,
             "ffmpeg is not on PATH"),
            (["--frames", "0-10", "--out", "plain-file"], None, "it is not a folder"),
            (["--frames", "0-10", "--out", "missing/d"], None, "cannot create the folder"),
            (["--frames", "0-10", "--out", "/proc/self"], None, "cannot write into the folder"),
            (["--frames", "0-10", "--video", "/proc/self/film.mp4"], None, "cannot write"),
            (["--frames", "0-10", "--video", "missing/film.mp4"], None, "cannot write"),
            (["--frames", "0-10", "--video", "folder.mp4"], None, "it is a folder"),
            # The folder is made before the film's place is found unwritable: it goes again.
            (["--frames", "0-10", "--out", "d", "--video", "/proc/self/film.mp4"], None,
             "cannot write"),
        ]
        with open(self.path("plain-file"), "w") as plain:
            plain.write("not a folder\n")
        os.mkdir(self.path("folder.mp4"))
        before = self.everything()
        peak = 0
        for arguments, env, mentions in cases:
            with self.subTest(arguments=arguments):
                status, out, err, used = self.record(*arguments, env=env)
                peak = max(peak, used)
                self.assertEqual(status, 2, err)
                self.assertEqual(out, "")
                lines = err.splitlines()
                self.assertEqual(len(lines), 1, err)
                self.assertTrue(lines[0].startswith("wave-medium-record: "), err)
                self.assertIn(mentions, lines[0])
                self.assertEqual(self.everything(), before)
        # Not one of the runs above filled the medium.
        self.assertLess(peak, MEDIUM_KB // 4)

    def testKernelItCannotRunEndsWithStatus1BeforeAnyWork(self):
        # A fault of the environment, not of the request: status 1, as for a run that fails.
        for value, reason in kernelRefusals():
            with self.subTest(kernel=value):
                env = dict(os.environ, WAVE_MEDIUM_KERNEL=value)
                status, out, err, used = self.record("--frames", "0-10", "--out", "d", env=env)
                self.assertEqual((status, out), (1, ""), err)
                self.assertEqual(err, f"wave-medium-record: WAVE_MEDIUM_KERNEL={value}: {reason}\n")
                self.assertEqual(self.everything(), [])
                self.assertLess(used, MEDIUM_KB // 4)

    def testSweepDepthItCannotUseEndsWithStatus1BeforeAnyWork(self):
        accepted = "not a sweep depth; give 1 (single steps) to 8 time steps per sweep"
        for value in ("0", "-1", "deep", "2.5", "9", "123456789012345678901234567890"):
            with self.subTest(depth=value):
                env = dict(os.environ, WAVE_MEDIUM_SWEEP=value)
                status, out, err, used = self.record("--frames", "0-10", "--out", "d", env=env)
                self.assertEqual((status, out), (1, ""), err)
                self.assertEqual(err, f"wave-medium-record: WAVE_MEDIUM_SWEEP={value}: {accepted}\n")
                self.assertEqual(self.everything(), [])
                self.assertLess(used, MEDIUM_KB // 4)

    def testHelpAndVersion(self):
        # They answer whatever kernel is asked for: the kernel matters only to a run.
        for argument, mentions in [("--help", "--frames FIRST-LAST[:STEP]"),
                                   ("--version", "wave-medium-record ")]:
            for kernel in ("", "avx9"):
                with self.subTest(argument=argument, kernel=kernel):
                    env = dict(os.environ, WAVE_MEDIUM_KERNEL=kernel)
                    status, out, err, _ = self.record(argument, env=env)
                    self.assertEqual((status, err), (0, ""))
                    self.assertIn(mentions, out)
        self.assertEqual(self.everything(), [])


# Room for a stack and more for each hardware thread: the recorder's run of frame 0 fits.
ENOUGH_FOR_ONE_FRAME_KB = 2_250_000 + 10_000 * (os.cpu_count() or 1)


def gigabytesDown(kilobytes):
    """The recorder's figure for a limit of that many kilobytes: GB with two decimals, rounded
    down."""
    return f"{kilobytes * 1024 // 10_000_000 / 100:.2f} GB"


class MemoryLimits(Scratch):
    """Under an address-space limit that the run would outgrow, both programs end with status 1
    and one line naming what they need and what the limit allows, before any work; under one
    that leaves enough, the program runs."""

    def limited(self, command, limits, env=None):
        def limit():
            for resourceId, kilobytes in limits:
                resource.setrlimit(resourceId, (kilobytes * 1024, kilobytes * 1024))
        process = subprocess.run(command, cwd=self.scratch, env=env or os.environ,
                                 preexec_fn=limit, capture_output=True, text=True,
                                 timeout=PATIENCE)
        return process.returncode, process.stdout, process.stderr

    def testRefusedWithOneLine(self):
        dummy = dict(os.environ, SDL_VIDEODRIVER="dummy")
        cases = [
            # Limits (in kB) that hold the medium but no run, however few the threads.
            ([RECORDER, "--frames", "0-0", "--out", "d"], [(resource.RLIMIT_AS, 1_950_000)],
             None, "wave-medium-record: not enough address space: the run needs ",
             "the limit set with ulimit -v allows 1.99 GB"),
            ([RECORDER, "--frames", "0-0", "--video", "film.mp4"],
             [(resource.RLIMIT_DATA, 1_940_000), (resource.RLIMIT_AS, 1_950_000)], None,
             "wave-medium-record: not enough address space: ",
             "the limit set with ulimit -d allows 1.98 GB"),
            # Enough for the run below that writes frame 0 as PNG, not for the copy of a whole
            # level that --volume holds.
            ([RECORDER, "--frames", "0-0", "--data", "run.h5", "--volume", "0"],
             [(resource.RLIMIT_AS, ENOUGH_FOR_ONE_FRAME_KB)], None,
             "wave-medium-record: not enough address space: the run needs ",
             f"the limit set with ulimit -v allows {gigabytesDown(ENOUGH_FOR_ONE_FRAME_KB)}"),
            # A software renderer's threads would crash the window program inside the library.
            ([PROGRAM], [(resource.RLIMIT_AS, 2_000_000)], dummy,
             "wave-medium: not enough address space: the run needs ",
             "the limit set with ulimit -v allows 2.04 GB"),
        ]
        for command, limits, env, begins, ends in cases:
            with self.subTest(command=command, limits=limits):
                status, out, err = self.limited(command, limits, env)
                self.assertEqual((status, out), (1, ""), err)
                lines = err.splitlines()
                self.assertEqual(len(lines), 1, err)
                self.assertTrue(lines[0].startswith(begins), err)
                self.assertTrue(lines[0].endswith(ends), err)
                self.assertEqual(self.everything(), [])

    def testRunsWhenTheLimitLeavesEnough(self):
        # Room for a stack and more for each hardware thread: the check lets the run go on.
        threads = os.cpu_count() or 1
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", LD_PRELOAD=SHIM,
                   SCRIPTED_KEYS="2:escape", ASAN_OPTIONS="verify_asan_link_order=0")
        self.assertEqual(self.limited([PROGRAM], [(resource.RLIMIT_AS,
                                                   2_600_000 + 200_000 * threads)], env),
                         (0, "", ""))
        self.assertEqual(self.limited([RECORDER, "--frames", "0-0", "--out", "d"],
                                      [(resource.RLIMIT_AS, ENOUGH_FOR_ONE_FRAME_KB)]),
                         (0, "", ""))
        self.assertEqual(self.everything(), ["d", os.path.join("d", "frame_00000.png")])


class Outputs(Scratch):
    """Real runs of a few frames: the PNG files and the film, the progress line, Ctrl+C."""

    def assertPicture(self, path):
        width, height, pixels = decodeRgb(path)
        self.assertEqual((width, height, len(pixels)), (SIZE, SIZE, SIZE * SIZE * 3), path)
        return pixels

    def probeFilm(self, path):
        probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                                "-show_entries", "stream=codec_name,width,height,nb_read_frames",
                                "-of", "json", path], capture_output=True, text=True, check=True)
        return json.loads(probe.stdout)["streams"][0]

    def testFramesFilmAndProgressOnATerminal(self):
        # stderr is a terminal here, so the progress line shows; stdout stays a pipe. Sweeps of 3
        # steps: the frames are written, and the line moves on, alongside the next sweep.
        leader, follower = pty.openpty()
        process = subprocess.Popen(
            [RECORDER, "--frames", "1-7:3", "--out", "frames", "--video", "film.mp4", "--fps", "5"],
            cwd=self.scratch, stdout=subprocess.PIPE, stderr=follower,
            env=dict(os.environ, WAVE_MEDIUM_SWEEP="3"))
        os.close(follower)
        shown = b""
        while True:
            try:
                chunk = os.read(leader, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        out, _ = process.communicate(timeout=PATIENCE)
        os.close(leader)
        self.assertEqual(process.returncode, 0, shown)
        self.assertEqual(out, b"")
        self.assertIn(b"\rframe 0/7 [", shown)
        self.assertIn(b"\rframe 7/7 [========================] 100%", shown)
        self.assertTrue(shown.endswith(b"\r\n"), shown)  # the bar ends its line

        self.assertEqual(self.everything(), ["film.mp4", "frames"] +
                         [os.path.join("frames", name) for name in pngNames([1, 4, 7])])
        first = self.assertPicture(self.path("frames", "frame_00001.png"))
        last = self.assertPicture(self.path("frames", "frame_00007.png"))
        self.assertNotEqual(first, last)
        film = self.probeFilm(self.path("film.mp4"))
        self.assertEqual(film, {"codec_name": "h264", "width": SIZE, "height": SIZE,
                                "nb_read_frames": "3"})
        # The film's first frame is the first PNG, up to the loss of the encoding (thin
        # coloured lines lose some colour to the halved chroma, a mean square error of about
        # 20): swapped red and blue give about 70, a picture shifted by one row over 200.
        _, _, filmed = decodeRgb(self.path("film.mp4"))
        for channel in range(3):
            error = sum((a - b) ** 2 for a, b in zip(first[channel::3], filmed[channel::3]))
            self.assertLess(error / (SIZE * SIZE), 40, f"channel {channel}")

    def testQuietWithoutATerminal(self):
        status, out, err, _ = self.record("--frames", "0-0", "--out", "frames")
        self.assertEqual((status, out, err), (0, "", ""))
        self.assertPicture(self.path("frames", "frame_00000.png"))

    def testEveryKernelRecordsTheSameFrames(self):
        # Frame 24 is drawn from a medium that the source and 24 steps have changed.
        frames = {}
        for kernel in runnableKernels():
            with self.subTest(kernel=kernel):
                env = dict(os.environ, WAVE_MEDIUM_KERNEL=kernel)
                status, out, err, _ = self.record("--frames", "24-24", "--out", kernel, env=env)
                self.assertEqual((status, out, err), (0, "", ""))
                with open(self.path(kernel, "frame_00024.png"), "rb") as png:
                    frames[kernel] = png.read()
        self.assertEqual(len(set(frames.values())), 1, "the frames differ between kernels")

    def testSweepsRecordTheFramesOfSingleSteps(self):
        # Depth 3 ends sweeps on frames 2, 5, 8, ...; the source acts on every one of them.
        frames = {}
        for depth in ("1", "3"):
            with self.subTest(depth=depth):
                env = dict(os.environ, WAVE_MEDIUM_SWEEP=depth)
                status, out, err, _ = self.record("--frames", "2-14:3", "--out", depth, env=env)
                self.assertEqual((status, out, err), (0, "", ""))
                frames[depth] = []
                for name in pngNames(range(2, 15, 3)):
                    with open(self.path(depth, name), "rb") as png:
                        frames[depth].append(png.read())
        self.assertEqual(frames["1"], frames["3"])
        self.assertEqual(len(set(frames["1"])), 5)

    def testFilmThroughALink(self):
        # film.mp4 -> films/run.mp4, which does not exist yet: the film is made there.
        os.mkdir(self.path("films"))
        os.symlink("films/run.mp4", self.path("film.mp4"))
        status, out, err, _ = self.record("--frames", "0-1", "--video", "film.mp4")
        self.assertEqual((status, out, err), (0, "", ""))
        self.assertEqual(os.readlink(self.path("film.mp4")), "films/run.mp4")
        self.assertFalse(os.path.islink(self.path("films", "run.mp4")))
        self.assertEqual(self.probeFilm(self.path("film.mp4"))["nb_read_frames"], "2")
        self.assertEqual(self.everything(), ["film.mp4", "films", os.path.join("films", "run.mp4")])

    def testInterruptKeepsFinishedFrames(self):
        # With single steps and with sweeps, whose frames are written alongside the next sweep.
        for depth in ("1", "4"):
            with self.subTest(depth=depth):
                self.interruptAndCheck(depth)
                shutil.rmtree(self.path("frames"))
                os.remove(self.path("film.mp4"))

    def interruptAndCheck(self, depth):
        status, out, err = interruptWhenReady(
            [RECORDER, "--frames", "0-400", "--out", "frames", "--video", "film.mp4"],
            lambda: os.path.exists(self.path("frames", "frame_00002.png")), PATIENCE,
            cwd=self.scratch, env=dict(os.environ, WAVE_MEDIUM_SWEEP=depth))
        self.assertEqual(status, 128 + signal.SIGINT, err)
        self.assertEqual(out, "")
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertIn("interrupted at frame", lines[0])

        # Only complete files, and none beyond what had been finished: frames 0 ... k.
        names = sorted(os.listdir(self.path("frames")))
        kept = len(names)
        self.assertGreaterEqual(kept, 3)
        self.assertLess(kept, 400)
        self.assertEqual(names, pngNames(range(kept)))
        self.assertIn(f"kept {kept} finished frames (0 to {kept - 1})", lines[0])
        for name in names:
            self.assertPicture(self.path("frames", name))
        self.assertEqual(sorted(os.listdir(self.scratch)), ["film.mp4", "frames"])
        self.assertEqual(self.probeFilm(self.path("film.mp4"))["nb_read_frames"], str(kept))


class MatchesProgram(Scratch):
    """The recorder's frames are the pictures that the real program presents: its b captures
    under the dummy video driver, with the same keys pressed during the same frames."""

    def compare(self, compared, reverseFrame):
        """Captures of the program at the compared frames, with r during reverseFrame, against
        the recorder's frames for --keys r@reverseFrame."""
        first, last = compared[0], compared[-1]
        keys = [f"{frame}:b" for frame in compared] + [f"{reverseFrame}:r", f"{last + 1}:escape"]
        captures = self.path("captures")
        os.mkdir(captures)
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", LD_PRELOAD=SHIM,
                   SCRIPTED_KEYS=",".join(keys), SCRIPTED_CAPTURES=captures,
                   ASAN_OPTIONS="verify_asan_link_order=0")
        program = subprocess.run([PROGRAM], cwd=self.scratch, env=env, capture_output=True,
                                 text=True, timeout=PATIENCE)
        self.assertEqual((program.returncode, program.stdout, program.stderr), (0, "", ""))
        self.assertEqual(sorted(os.listdir(captures)),
                         [f"capture_{frame:05d}.bmp" for frame in compared])

        status, out, err, _ = self.record("--frames", f"{first}-{last}", "--out", "frames",
                                          "--keys", f"r@{reverseFrame}")
        self.assertEqual((status, out, err), (0, "", ""))
        pictures = {}
        for frame in compared:
            with self.subTest(frame=frame):
                width, height, shown = decodeRgb(os.path.join(captures, f"capture_{frame:05d}.bmp"))
                self.assertEqual((width, height), (SIZE, SIZE))
                _, _, recorded = decodeRgb(self.path("frames", f"frame_{frame:05d}.png"))
                self.assertTrue(shown == recorded, f"frame {frame} differs")
                pictures[frame] = recorded
        return pictures

    def testEarlyFramesAroundARefusedReverse(self):
        # r on frame 2 is refused by both (time reverses only from frame 529); frame 12 has the
        # flat red curve, frame 24 the marker over the right-hand grey mark.
        pictures = self.compare([0, 1, 3, 12, 24], reverseFrame=2)
        self.assertEqual(len(set(pictures.values())), len(pictures))

    @unittest.skipUnless(os.environ.get("RECORD_TEST_REVERSAL") == "1",
                         "set RECORD_TEST_REVERSAL=1: two runs past frame 529")
    def testFramesAroundARealReverse(self):
        pictures = self.compare([529, 531, 532], reverseFrame=530)
        self.assertEqual(len(set(pictures.values())), len(pictures))


if __name__ == "__main__":
    unittest.main(verbosity=2)
