#!/usr/bin/env python3
"""The real program's b key when screen_capture.bmp is a symbolic link, under the dummy video
driver with scripted keys.

Usage: capture_link_test.py PROGRAM SHIM [unittest arguments]
PROGRAM is the built wave-medium, SHIM the library that presses its keys during chosen frames.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from run_support import folderContents

PROGRAM = os.path.realpath(sys.argv.pop(1))
SHIM = os.path.realpath(sys.argv.pop(1))
CAPTURE = "screen_capture.bmp"
CAPTURE_BYTES = 54 + 624 * 624 * 3
PATIENCE = 300  # seconds; only a guard against a hung run


class CaptureLink(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="wave-medium-link-")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def path(self, *parts):
        return os.path.join(self.scratch, *parts)

    def link(self, name, target):
        os.symlink(target, self.path(name))

    def everything(self):
        return folderContents(self.scratch)

    def saveTwice(self):
        """Runs the program with b in frames 1 and 3 and Escape in frame 4; answers its exit
        status and stderr."""
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", LD_PRELOAD=SHIM,
                   SCRIPTED_KEYS="1:b,3:b,4:escape", ASAN_OPTIONS="verify_asan_link_order=0")
        env.pop("SCRIPTED_CAPTURES", None)
        run = subprocess.run([PROGRAM], cwd=self.scratch, env=env, capture_output=True,
                             text=True, timeout=PATIENCE)
        self.assertEqual(run.stdout, "")
        return run.returncode, run.stderr

    def testAChainOfLinksToANewFile(self):
        # screen_capture.bmp -> links/first -> ../shots/second -> capture.bmp, which does not
        # exist yet; each relative target is read from its own link's folder.
        os.mkdir(self.path("links"))
        os.mkdir(self.path("shots"))
        self.link(CAPTURE, "links/first")
        self.link(os.path.join("links", "first"), "../shots/second")
        self.link(os.path.join("shots", "second"), "capture.bmp")
        status, err = self.saveTwice()
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(os.readlink(self.path(CAPTURE)), "links/first")
        self.assertEqual(os.readlink(self.path("links", "first")), "../shots/second")
        self.assertEqual(os.readlink(self.path("shots", "second")), "capture.bmp")
        saved = self.path("shots", "capture.bmp")
        self.assertFalse(os.path.islink(saved))
        self.assertEqual(os.path.getsize(saved), CAPTURE_BYTES)
        with open(saved, "rb") as picture:
            self.assertEqual(picture.read(2), b"BM")
        # The second save replaced the first through the links, and no temporary file stays.
        self.assertEqual(self.everything(), sorted([
            CAPTURE, "links", os.path.join("links", "first"), "shots",
            os.path.join("shots", "second"), os.path.join("shots", "capture.bmp")]))

    def testLinksThatCannotTakeTheSave(self):
        cases = [
            ("a folder", [(CAPTURE, "shots")], "it links to a folder (shots)"),
            ("a loop", [(CAPTURE, "again"), ("again", CAPTURE)],
             "Too many levels of symbolic links"),
        ]
        for name, links, mentions in cases:
            with self.subTest(name):
                shutil.rmtree(self.scratch)
                os.mkdir(self.scratch)
                os.mkdir(self.path("shots"))
                for link, target in links:
                    self.link(link, target)
                before = self.everything()
                status, err = self.saveTwice()
                # One line for each press; the run goes on to the Escape.
                self.assertEqual(status, 0, err)
                self.assertEqual(err.splitlines(),
                                 [f"wave-medium: cannot save {CAPTURE}: {mentions}"] * 2)
                self.assertEqual(self.everything(), before)
                for link, target in links:
                    self.assertEqual(os.readlink(self.path(link)), target)


if __name__ == "__main__":
    unittest.main(verbosity=2)
