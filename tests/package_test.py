#!/usr/bin/env python3
"""The Debian package, built from the build tree as scripts/package builds it, then checked as
Debian checks it and run from a tree unpacked with dpkg -x.

Usage: package_test.py CPACK BUILD_DIR RECORDER VERSION
CPACK is CMake's cpack, BUILD_DIR the build tree whose CPackConfig.cmake makes the package,
RECORDER the build tree's wave-medium-record and VERSION the project's version.
"""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CPACK = sys.argv.pop(1)
BUILD_DIR = os.path.realpath(sys.argv.pop(1))
BUILT_RECORDER = os.path.realpath(sys.argv.pop(1))
VERSION = sys.argv.pop(1)
DEBIAN_FONT = "/usr/share/fonts/truetype/doulos/DoulosSIL-Regular.ttf"
PACKAGE_FONT = "usr/share/wave-medium/DoulosSILR.ttf"
PATIENCE = 600  # seconds; only a guard against a hung run

# Every path the package holds, directories aside.
PACKAGE_FILES = {
    "usr/bin/wave-medium",
    "usr/bin/wave-medium-record",
    PACKAGE_FONT,
    "usr/share/applications/wave-medium.desktop",
    "usr/share/icons/hicolor/48x48/apps/wave-medium.png",
    "usr/share/icons/hicolor/256x256/apps/wave-medium.png",
    "usr/share/man/man1/wave-medium.1.gz",
    "usr/share/man/man1/wave-medium-record.1.gz",
    "usr/share/doc/wave-medium/copyright",
    "usr/share/doc/wave-medium/changelog.gz",
}


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=PATIENCE, **options)


def checked(command, **options):
    result = run(command, **options)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} exited with {result.returncode}:\n"
                             f"{result.stdout}{result.stderr}")
    return result.stdout


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="wave-medium-package-")
        output = os.path.join(cls.scratch, "out")
        checked([CPACK, "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", output])
        architecture = checked(["dpkg", "--print-architecture"]).strip()
        cls.deb = os.path.join(output, f"wave-medium_{VERSION}_{architecture}.deb")
        cls.root = os.path.join(cls.scratch, "root")
        checked(["dpkg", "-x", cls.deb, cls.root])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def inRoot(self, path):
        return os.path.join(self.root, path)

    def field(self, name):
        return checked(["dpkg-deb", "--field", self.deb, name]).strip()

    def testControlFields(self):
        self.assertEqual(self.field("Package"), "wave-medium")
        self.assertEqual(self.field("Version"), VERSION)
        depends = [item.strip().split(" ")[0] for item in self.field("Depends").split(",")]
        # The font by name; the libraries as dpkg-shlibdeps found them in the binaries.
        for package in ["fonts-sil-doulos", "libc6", "libsdl1.2debian", "libsdl-ttf2.0-0",
                        "libpng16-16", "libgomp1", "libx11-6"]:
            self.assertIn(package, depends)
        self.assertEqual(self.field("Recommends"), "ffmpeg")

    def testContentsAndTheFontLink(self):
        found = set()
        for folder, _, files in os.walk(self.root):
            for name in files:
                found.add(os.path.relpath(os.path.join(folder, name), self.root))
        self.assertEqual(found, PACKAGE_FILES)
        font = self.inRoot(PACKAGE_FONT)
        self.assertTrue(os.path.islink(font))
        target = os.path.normpath(os.path.join("/", os.path.dirname(PACKAGE_FONT),
                                               os.readlink(font)))
        self.assertEqual(target, DEBIAN_FONT)
        with open(self.inRoot("usr/share/doc/wave-medium/copyright")) as copyright:
            self.assertIn("SIL Open Font License, Version 1.1", copyright.read())
        with gzip.open(self.inRoot("usr/share/doc/wave-medium/changelog.gz"), "rt") as changelog:
            self.assertTrue(changelog.readline().startswith(f"wave-medium ({VERSION}) "))

    def testLintianFindsNoError(self):
        report = run(["lintian", "--info", self.deb])
        errors = [line for line in report.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], report.stdout)
        self.assertEqual(report.returncode, 0, report.stdout + report.stderr)

    def testDesktopEntryAndManualPages(self):
        entry = self.inRoot("usr/share/applications/wave-medium.desktop")
        checked(["desktop-file-validate", entry])
        with open(entry) as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertTrue(os.path.isfile(self.inRoot(os.path.join("usr/bin", keys["Exec"]))))
        self.assertTrue(os.path.isfile(self.inRoot(
            f"usr/share/icons/hicolor/256x256/apps/{keys['Icon']}.png")))
        for page in ["wave-medium.1.gz", "wave-medium-record.1.gz"]:
            rendered = run(["man", "--warnings", "-l", "-Tutf8", "-Z",
                            self.inRoot(os.path.join("usr/share/man/man1", page))],
                           env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
            self.assertEqual((rendered.returncode, rendered.stderr), (0, ""), page)

    def testUnpackedRecorderFindsTheFontThroughTheLinkAndDrawsTheBuiltFrame(self):
        recorder = self.inRoot("usr/bin/wave-medium-record")
        self.assertEqual(checked([recorder, "--version"]).strip(), f"wave-medium-record {VERSION}")
        work = tempfile.mkdtemp(dir=self.scratch)

        def firstFrame(program, name):
            folder = os.path.join(work, name)
            os.mkdir(folder)
            result = run([program, "--frames", "0-0", "--out", "frames"], cwd=folder)
            return result, os.path.join(folder, "frames", "frame_00000.png")

        # Without fonts-sil-doulos in the root the link leads nowhere, and the recorder says so.
        failed, _ = firstFrame(recorder, "without-font-package")
        self.assertEqual(failed.returncode, 1, failed.stderr)
        self.assertIn("DoulosSILR.ttf", failed.stderr)
        # The font package stood in by the system's copy of its file, for this run only.
        fonts = self.inRoot("usr/share/fonts")
        os.makedirs(self.inRoot(os.path.dirname(DEBIAN_FONT.lstrip("/"))))
        os.symlink(DEBIAN_FONT, self.inRoot(DEBIAN_FONT.lstrip("/")))
        try:
            installed, installedFrame = firstFrame(recorder, "installed")
        finally:
            shutil.rmtree(fonts)
        self.assertEqual((installed.returncode, installed.stderr), (0, ""))
        built, builtFrame = firstFrame(BUILT_RECORDER, "built")
        self.assertEqual((built.returncode, built.stderr), (0, ""))
        with open(installedFrame, "rb") as a, open(builtFrame, "rb") as b:
            self.assertTrue(a.read() == b.read(), "the frames differ")


if __name__ == "__main__":
    unittest.main(verbosity=2)
