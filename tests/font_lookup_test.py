#!/usr/bin/env python3
"""Starts the real program in empty directories: where it finds its font, how it fails without.

Usage: font_lookup_test.py path/to/wave-medium (the build's copy of the font lies beside it).
The font is looked for in the working directory, beside the program, then in
../share/wave-medium/ from the program's directory, as an installation lays it out.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = os.path.realpath(sys.argv.pop(1))
FONT_NAME = "DoulosSILR.ttf"
BUILT_FONT = os.path.join(os.path.dirname(PROGRAM), FONT_NAME)
DEBIAN_FONT = "/usr/share/fonts/truetype/doulos/DoulosSIL-Regular.ttf"
PATIENCE = 120  # seconds; only a guard against a hung run, the runs themselves take a few


def start(program, directory):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy")
    return subprocess.Popen([program], cwd=directory, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def openFiles(process):
    """The files the process holds open, by their real paths."""
    found = set()
    fdDirectory = f"/proc/{process.pid}/fd"
    try:
        for fd in os.listdir(fdDirectory):
            try:
                found.add(os.path.realpath(os.readlink(os.path.join(fdDirectory, fd))))
            except OSError:
                pass
    except OSError:
        pass
    return found


class FontLookup(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="wave-medium-font-")
        self.workingDirectory = os.path.join(self.scratch, "run")
        os.mkdir(self.workingDirectory)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def installedProgram(self):
        """A copy of the program as bin/wave-medium of a prefix that holds no font yet."""
        self.prefix = os.path.join(self.scratch, "prefix")
        os.makedirs(os.path.join(self.prefix, "bin"))
        copy = os.path.join(self.prefix, "bin", "wave-medium")
        shutil.copy2(PROGRAM, copy)
        return copy

    def shareFont(self):
        share = os.path.join(self.prefix, "share", "wave-medium")
        os.makedirs(share, exist_ok=True)
        return os.path.join(share, FONT_NAME)

    def expectFailure(self, program, mentions):
        process = start(program, self.workingDirectory)
        out, err = process.communicate(timeout=PATIENCE)
        self.assertEqual(process.returncode, 1, err)
        self.assertEqual(out, "")
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertTrue(lines[0].startswith("wave-medium: cannot open the font "), err)
        for text in mentions:
            self.assertIn(text, lines[0])

    def expectRunsWithFont(self, program, font):
        """The program opens font, gets through start-up and quits with 0 on a termination
        signal."""
        process = start(program, self.workingDirectory)
        try:
            deadline = time.monotonic() + PATIENCE
            while font not in openFiles(process):
                if process.poll() is not None:
                    self.fail(f"exited with {process.returncode}: {process.stderr.read()}")
                if time.monotonic() > deadline:
                    self.fail(f"{font} was never opened")
                time.sleep(0.05)
            self.assertEqual({f for f in openFiles(process) if f.endswith(".ttf")}, {font})
            # The library turns the signal into a quit request, which the frame loop answers.
            process.send_signal(signal.SIGTERM)
            out, err = process.communicate(timeout=PATIENCE)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.assertEqual((process.returncode, out, err), (0, "", ""))

    def testNoFontAnywhereFailsWithOneLine(self):
        program = self.installedProgram()
        self.expectFailure(program, [FONT_NAME, "working directory",
                                     os.path.join(self.prefix, "bin", FONT_NAME),
                                     os.path.join(self.prefix, "share", "wave-medium", FONT_NAME)])

    def testFindsTheInstalledFontThroughItsLinkWhenStartedThroughALink(self):
        # The package's font is a link to Debian's copy; a program started through a link of
        # its own still looks beside its real file, whatever the command's name says.
        program = self.installedProgram()
        os.symlink(DEBIAN_FONT, self.shareFont())
        launcher = os.path.join(self.scratch, "launcher")
        os.mkdir(launcher)
        os.symlink(program, os.path.join(launcher, "wave-medium"))
        self.expectRunsWithFont(os.path.join(launcher, "wave-medium"),
                                os.path.realpath(DEBIAN_FONT))

    def testBesideTheProgramComesBeforeTheInstalledFont(self):
        program = self.installedProgram()
        beside = os.path.join(self.prefix, "bin", FONT_NAME)
        shutil.copyfile(BUILT_FONT, beside)
        with open(self.shareFont(), "wb") as broken:
            broken.write(b"not a font\n" * 100)
        self.expectRunsWithFont(program, os.path.realpath(beside))

    def testFallsBackToTheCopyBesideTheProgram(self):
        self.expectRunsWithFont(PROGRAM, BUILT_FONT)

    def testWorkingDirectoryComesFirst(self):
        local = os.path.join(self.workingDirectory, FONT_NAME)
        shutil.copyfile(BUILT_FONT, local)
        self.expectRunsWithFont(PROGRAM, os.path.realpath(local))

    def testBrokenFontInWorkingDirectoryIsNotPassedOver(self):
        with open(os.path.join(self.workingDirectory, FONT_NAME), "wb") as broken:
            broken.write(b"not a font\n" * 100)
        self.expectFailure(PROGRAM, [FONT_NAME])


if __name__ == "__main__":
    unittest.main(verbosity=2)
