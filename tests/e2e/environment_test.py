"""Bad environments: no display, no room to save, no font, a display that goes away, a kernel
that cannot run."""

import errno
import os
import resource
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from harness import (CAPTURE, CAPTURE_SIZE, PROGRAM, WindowTestCase, pollUntil, readBmpHeader,  # noqa: E402
                     waitFor)
from processor import kernelRefusals  # noqa: E402

FONT_FILE = "DoulosSILR.ttf"
LOSS_TIMEOUT = 20  # the program must notice within a few frames
# Bytes of address space that hold the medium's static arrays, which the kernel maps when the
# program starts, and not a run: one started under it ends, refused by the memory check.
LITTLE_MEMORY = 1_950_000 * 1024


def unservedDisplay():
    """A display number far above those that servers pick for themselves, with no server on it."""
    for number in range(9000, 9100):
        if not any(os.path.exists(path) for path in
                   (f"/tmp/.X{number}-lock", f"/tmp/.X11-unix/X{number}")):
            return f":{number}"
    raise AssertionError("no unserved display number in 9000-9099")


def readBytes(path):
    with open(path, "rb") as f:
        return f.read()


class Environment(WindowTestCase):
    def mountTmpfs(self, path, options):
        if os.geteuid() != 0:
            self.skipTest("mounting a tmpfs needs root")
        os.makedirs(path, exist_ok=True)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path],
                                capture_output=True, text=True)
        if result.returncode != 0:
            self.skipTest(f"cannot mount a tmpfs here: {result.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", "-l", path], capture_output=True)

    def expectOneLineAndStatus1(self, program):
        self.assertEqual(program.wait(), 1)
        lines = program.stderrLines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("wave-medium: "), lines)
        self.assertEqual(program.stdout(), "")
        return lines[0]

    def testWithoutADisplayOneLineAndStatus1(self):
        runtime = os.path.join(self.directory, "runtime")
        os.mkdir(runtime, 0o700)
        # A Wayland display that is set but served by nobody: the library would fall back to an
        # invisible window.
        staleWayland = {"WAYLAND_DISPLAY": "wayland-stale", "XDG_RUNTIME_DIR": runtime}
        cases = [("no display set", None, None, ()),
                 ("a display nobody serves", unservedDisplay(), None, ()),
                 ("a Wayland display nobody serves", None, staleWayland, ()),
                 # Arguments other than the two options are ignored, as before.
                 ("no display, other arguments", None, None, ("--frames", "0-9", "-v"))]
        for name, display, extra, arguments in cases:
            with self.subTest(name):
                work = os.path.join(self.directory, name.replace(" ", "-"))
                os.mkdir(work)
                program = self.startProgram(display, directory=work, extra=extra,
                                            arguments=arguments)
                self.expectOneLineAndStatus1(program)
                self.assertNotIn(CAPTURE, os.listdir(work))

    def testHelpAndVersionAnswerBeforeAnythingElse(self):
        def littleMemory():
            resource.setrlimit(resource.RLIMIT_AS, (LITTLE_MEMORY, LITTLE_MEMORY))
        # Wherever the run itself would fail at once: no display, too little memory for a run,
        # a kernel nobody has, no font.
        settings = [("no display", None, {}),
                    ("little memory", littleMemory, {}),
                    ("an unknown kernel", None, {"WAVE_MEDIUM_KERNEL": "avx9"})]
        requests = [(("--help",), "help"), (("-h",), "help"), (("--version",), "version"),
                    (("--help", "--version"), "help"), (("extra", "--version", "-h"), "version")]
        bare = os.path.join(self.directory, "bin")
        os.mkdir(bare)
        alone = shutil.copy(PROGRAM, bare)  # no font beside this copy
        for setting, preexec, extra in settings:
            for number, (arguments, answer) in enumerate(requests):
                with self.subTest(setting=setting, arguments=arguments):
                    work = os.path.join(self.directory, f"{setting}-{number}".replace(" ", "-"))
                    os.mkdir(work)
                    program = self.startProgram(None, directory=work, program=alone,
                                                logs=self.directory, extra=extra,
                                                arguments=arguments, preexec=preexec)
                    self.assertEqual((program.wait(), program.stderr()), (0, ""))
                    out = program.stdout()
                    if answer == "help":
                        self.assertTrue(out.startswith("Usage: wave-medium "), out)
                        for mentions in ("screen_capture.bmp", "Escape", "WAVE_MEDIUM_KERNEL",
                                         "man wave-medium", "wave-medium-record"):
                            self.assertIn(mentions, out)
                    else:
                        self.assertRegex(out, r"^wave-medium [0-9][0-9.]*\n$")
                    self.assertEqual(os.listdir(work), [])

    def testKernelItCannotRunOneLineAndStatus1BeforeTheWindow(self):
        server = self.startServer()
        for value, reason in kernelRefusals():
            # With a display the window would open; without one, the kernel is still what is
            # reported: it is checked before anything else.
            for display in (server.display, None):
                with self.subTest(kernel=value, display=display):
                    work = os.path.join(self.directory, f"{value}-{display is not None}")
                    os.mkdir(work)
                    program = self.startProgram(display, directory=work, logs=self.directory,
                                                extra={"WAVE_MEDIUM_KERNEL": value})
                    self.assertEqual(self.expectOneLineAndStatus1(program),
                                     f"wave-medium: WAVE_MEDIUM_KERNEL={value}: {reason}")
                    self.assertEqual(os.listdir(work), [])

    def testChosenKernelRuns(self):
        for value in ("portable", ""):
            with self.subTest(kernel=value):
                work = os.path.join(self.directory, f"kernel-{value or 'empty'}")
                os.mkdir(work)
                server = self.startServer()
                program = self.startProgram(server.display, directory=work,
                                            extra={"WAVE_MEDIUM_KERNEL": value})
                self.findWindow(server, program)
                saves = self.watchSaves(work)
                self.press(server, "b")
                saves.waitForSaves(1)  # the frame loop is running
                self.press(server, "Escape")
                self.assertEqual(program.wait(), 0)
                self.assertEqual((program.stdout(), program.stderr()), ("", ""))
                self.assertEqual(readBmpHeader(os.path.join(work, CAPTURE)), (624, 624, 24))
                server.stop()

    def testUnwritableDirectoryReportsEachFailedSaveAndRunsOn(self):
        work = os.path.join(self.directory, "work")
        os.mkdir(work)
        if os.geteuid() == 0:
            self.mountTmpfs(work, "ro,size=1m")  # root writes through permission bits
        else:
            os.chmod(work, 0o555)
            self.addCleanup(os.chmod, work, 0o755)
        server = self.startServer()
        program = self.startProgram(server.display, directory=work, logs=self.directory)
        self.findWindow(server, program)
        for saves in (1, 2):
            self.press(server, "b")
            waitFor(lambda: len(program.stderrLines()) >= saves, 60, f"failed save {saves}")
        self.press(server, "Escape")
        self.assertEqual(program.wait(), 0)
        lines = program.stderrLines()
        self.assertEqual(len(lines), 2, lines)
        for line in lines:
            self.assertIn(f"cannot save {CAPTURE}", line)
        self.assertEqual(os.listdir(work), [])

    def testFullDiskKeepsTheEarlierCaptureIntact(self):
        work = os.path.join(self.directory, "work")
        self.mountTmpfs(work, "size=4m")
        server = self.startServer()
        program = self.startProgram(server.display, directory=work, logs=self.directory)
        self.findWindow(server, program)
        saves = self.watchSaves(work)
        self.press(server, "b")
        saves.waitForSaves(1)
        capture = os.path.join(work, CAPTURE)
        earlier = readBytes(capture)
        self.assertEqual(len(earlier), CAPTURE_SIZE)

        # Fill the disk, then free about half a capture: the next save starts and cannot finish.
        filler = os.path.join(work, "filler")
        with open(filler, "wb") as f:
            try:
                while True:
                    f.write(b"\xff" * 65536)
                    f.flush()
            except OSError as error:
                self.assertEqual(error.errno, errno.ENOSPC)
            f.truncate(os.path.getsize(filler) - CAPTURE_SIZE // 2)
        stat = os.statvfs(work)
        self.assertLess(stat.f_bavail * stat.f_frsize, CAPTURE_SIZE)
        self.assertGreater(stat.f_bavail * stat.f_frsize, 0)

        self.press(server, "b")
        reported = pollUntil(lambda: program.stderrLines(), 60)
        self.assertEqual(readBytes(capture), earlier)
        self.assertEqual(sorted(os.listdir(work)), sorted([CAPTURE, "filler"]))
        self.assertTrue(reported, "a failed save says so on stderr")

        # With room again, the next b saves.
        os.remove(filler)
        self.press(server, "b")
        saves.waitForSaves(2)
        self.assertEqual(readBmpHeader(capture), (624, 624, 24))
        self.press(server, "Escape")
        self.assertEqual(program.wait(), 0)
        lines = program.stderrLines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(f"cannot save {CAPTURE}", lines[0])
        self.assertEqual(os.listdir(work), [CAPTURE])

    def testMissingFontOneLineNamingItAndStatus1(self):
        # A copy of the program with no font beside it, started where there is none either.
        bare = os.path.join(self.directory, "bin")
        work = os.path.join(self.directory, "work")
        os.mkdir(bare)
        os.mkdir(work)
        alone = shutil.copy(PROGRAM, bare)
        server = self.startServer()
        program = self.startProgram(server.display, directory=work, program=alone,
                                    logs=self.directory)
        self.assertIn(FONT_FILE, self.expectOneLineAndStatus1(program))
        self.assertEqual(os.listdir(work), [])

    def testDisplayGoingAwayEndsTheRunWithOneLine(self):
        ways = [
            ("the server ends", lambda server, window: server.stop()),
            ("the client is killed off the server",
             lambda server, window: self.xdotool(server, "windowkill", str(window))),
        ]
        for name, loseDisplay in ways:
            with self.subTest(name):
                work = os.path.join(self.directory, name.replace(" ", "-"))
                os.mkdir(work)
                server = self.startServer()
                program = self.startProgram(server.display, directory=work)
                window = self.findWindow(server, program)
                saves = self.watchSaves(work)
                self.press(server, "b")
                saves.waitForSaves(1)  # the frame loop is running
                saves.close()
                loseDisplay(server, window)
                status = program.wait(LOSS_TIMEOUT)
                self.assertNotEqual(status, 0)
                lines = program.stderrLines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("display", lines[0])
                program.kill()
                server.stop()


if __name__ == "__main__":
    unittest.main()
