#!/usr/bin/env python3
"""The Debian packages wave-medium and python3-wave-medium, built from the build tree as
scripts/package builds them, then checked as Debian checks them (lintian, hardening-check,
appstreamcli, desktop-file-validate), built again from a copy of the sources in another folder,
and run from trees unpacked with dpkg -x.

Usage: package_test.py CMAKE CPACK SOURCE_DIR BUILD_DIR RECORDER VERSION PYTHON MODULE_DIR
CMAKE and CPACK are CMake's programs, SOURCE_DIR the sources, BUILD_DIR the build tree whose
CPackConfig.cmake and CPackPythonConfig.cmake make the packages, RECORDER the build tree's
wave-medium-record, VERSION the project's version, PYTHON Debian's python3, for which the module
is built, and MODULE_DIR the build tree's folder holding the module's package wave_medium.
"""
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

CMAKE = sys.argv.pop(1)
CPACK = sys.argv.pop(1)
SOURCE_DIR = os.path.realpath(sys.argv.pop(1))
BUILD_DIR = os.path.realpath(sys.argv.pop(1))
BUILT_RECORDER = os.path.realpath(sys.argv.pop(1))
VERSION = sys.argv.pop(1)
DEBIAN_PYTHON = sys.argv.pop(1)
BUILT_MODULE_DIR = os.path.realpath(sys.argv.pop(1))
DEBIAN_FONT = "/usr/share/fonts/truetype/doulos/DoulosSIL-Regular.ttf"
PACKAGE_FONT = "usr/share/wave-medium/DoulosSILR.ttf"
PATIENCE = 600  # seconds; only a guard against a hung run
PROGRAMS = ["usr/bin/wave-medium", "usr/bin/wave-medium-record"]
ICON_SIZES = [16, 32, 48, 64, 128, 256]
METAINFO = "usr/share/metainfo/org.wave_medium.wave_medium.metainfo.xml"

# Every path the package holds, directories aside.
PACKAGE_FILES = {
    *PROGRAMS,
    PACKAGE_FONT,
    "usr/share/applications/wave-medium.desktop",
    METAINFO,
    *(f"usr/share/icons/hicolor/{size}x{size}/apps/wave-medium.png" for size in ICON_SIZES),
    "usr/share/man/man1/wave-medium.1.gz",
    "usr/share/man/man1/wave-medium-record.1.gz",
    "usr/share/doc/wave-medium/copyright",
    "usr/share/doc/wave-medium/changelog.gz",
    "usr/share/lintian/overrides/wave-medium",
}

CONFIGS = ["CPackConfig.cmake", "CPackPythonConfig.cmake"]
MODULE_FOLDER = "usr/lib/python3/dist-packages/wave_medium"
MODULE_NAMES = ["_cube", "_run"]


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=PATIENCE, **options)


def checked(command, **options):
    result = run(command, **options)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} exited with {result.returncode}:\n"
                             f"{result.stdout}{result.stderr}")
    return result.stdout


def debianPython(code):
    return checked([DEBIAN_PYTHON, "-c", code]).strip()


# The interpreter's version and its extension modules' file name ending.
PYTHON_VERSION = tuple(int(part) for part in debianPython(
    "import sys; print(*sys.version_info[:2])").split())
EXTENSION_SUFFIX = debianPython("import sysconfig; print(sysconfig.get_config_var('EXT_SUFFIX'))")
MODULE_FILES = [f"{MODULE_FOLDER}/{name}{EXTENSION_SUFFIX}" for name in MODULE_NAMES]
PYTHON_PACKAGE_FILES = {
    *(f"{MODULE_FOLDER}/{name}"
      for name in ["__init__.py", "_progress.py", "__init__.pyi", "py.typed"]),
    *MODULE_FILES,
    "usr/share/doc/python3-wave-medium/copyright",
    "usr/share/doc/python3-wave-medium/changelog.gz",
    "usr/share/lintian/overrides/python3-wave-medium",
}

# Run in a process of its own, one at a time, as one run takes the medium's 1.94 GB: the picture
# of frame 0, which shows the labels, as its shape and a digest.
FIRST_PICTURE = """
import hashlib, os, wave_medium
print(os.path.dirname(wave_medium.__file__))
with wave_medium.Run() as run:
    picture = run.picture()
print(picture.shape, hashlib.sha256(picture.tobytes()).hexdigest())
"""


def packageFiles(root):
    found = set()
    for folder, _, files in os.walk(root):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


class Built:
    """Both packages, made once for every test, each unpacked into a tree of its own."""

    scratch = deb = pythonDeb = root = pythonRoot = None


def setUpModule():
    Built.scratch = tempfile.mkdtemp(prefix="wave-medium-package-")
    output = os.path.join(Built.scratch, "out")
    for config in CONFIGS:
        checked([CPACK, "--config", os.path.join(BUILD_DIR, config), "-B", output])
    architecture = checked(["dpkg", "--print-architecture"]).strip()
    Built.deb = os.path.join(output, f"wave-medium_{VERSION}_{architecture}.deb")
    Built.pythonDeb = os.path.join(output, f"python3-wave-medium_{VERSION}_{architecture}.deb")
    Built.root = os.path.join(Built.scratch, "root")
    checked(["dpkg", "-x", Built.deb, Built.root])
    Built.pythonRoot = os.path.join(Built.scratch, "python-root")
    checked(["dpkg", "-x", Built.pythonDeb, Built.pythonRoot])


def tearDownModule():
    shutil.rmtree(Built.scratch)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Built.scratch
        cls.deb = Built.deb
        cls.pythonDeb = Built.pythonDeb
        cls.debs = [Built.deb, Built.pythonDeb]
        cls.root = Built.root
        cls.pythonRoot = Built.pythonRoot

    def inRoot(self, path):
        return os.path.join(self.root, path)

    def field(self, name, deb=None):
        return checked(["dpkg-deb", "--field", deb or self.deb, name]).strip()

    def testControlFields(self):
        self.assertEqual(self.field("Package"), "wave-medium")
        self.assertEqual(self.field("Version"), VERSION)
        depends = [item.strip() for item in self.field("Depends").split(",")]
        names = [item.split(" ")[0] for item in depends]
        # The font by name; the libraries as dpkg-shlibdeps found them in the binaries.
        for package in ["fonts-sil-doulos", "libc6", "libsdl-ttf2.0-0", "libpng16-16",
                        "libgomp1", "libx11-6", "libhdf5-103-1"]:
            self.assertIn(package, names)
        # sdl12-compat (on Debian 12 its libSDL-1.2.so.0 comes in the shim package), which every
        # test runs, before classic SDL, run by one test; named before SDL_ttf, whose own need
        # of classic SDL would otherwise make apt choose that.
        sdl = "libsdl1.2-compat-shim | libsdl1.2debian (>= 1.2.15)"
        self.assertEqual([item for item in depends if "libsdl1.2" in item], [sdl])
        self.assertLess(depends.index(sdl), names.index("libsdl-ttf2.0-0"))
        # Only the recorder's --video uses ffmpeg: suggested, never pulled in.
        self.assertEqual(self.field("Suggests"), "ffmpeg")
        self.assertEqual(self.field("Recommends"), "")
        maintainer = self.field("Maintainer")
        self.assertRegex(maintainer, r"^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
        self.assertNotIn(".example", maintainer)

    def testPackageFromAnotherFolderIsTheSameBytes(self):
        # A copy of the sources at another, longer path, built and packaged as scripts/package
        # does, with the time stamp this build tree uses.
        copy = os.path.join(self.scratch, "another", "folder", "of", "the", "sources")
        try:
            tracked = run(["git", "-C", SOURCE_DIR, "ls-files", "-z"])
        except FileNotFoundError:  # no git: a tree unpacked from an archive
            tracked = None
        if tracked is not None and tracked.returncode == 0:
            for name in tracked.stdout.split("\0"):
                if name and os.path.isfile(os.path.join(SOURCE_DIR, name)):
                    os.makedirs(os.path.dirname(os.path.join(copy, name)), exist_ok=True)
                    shutil.copy2(os.path.join(SOURCE_DIR, name), os.path.join(copy, name))
        else:
            shutil.copytree(SOURCE_DIR, copy, ignore=shutil.ignore_patterns("build*", ".git"))
        with open(os.path.join(BUILD_DIR, "generated", "package_time.cmake")) as f:
            epoch = re.search(r"SOURCE_DATE_EPOCH\} ([0-9]+)", f.read()).group(1)
        cache = {}
        # The build's choices, and the interpreter the module is built for.
        with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
            for line in f:
                found = re.match(r"^(CMAKE_BUILD_TYPE|WAVE_[A-Z_]+|DEBIAN_PYTHON3):[A-Z]+=(.*)$",
                                 line.rstrip())
                if found:
                    cache[found.group(1)] = found.group(2)
        build = os.path.join(copy, "build")
        environment = dict(os.environ, SOURCE_DATE_EPOCH=epoch)
        checked([CMAKE, "-S", copy, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
                 "-DWAVE_BENCH=OFF", *(f"-D{name}={value}" for name, value in cache.items())],
                env=environment)
        checked([CMAKE, "--build", build], env=environment)
        output = os.path.join(self.scratch, "again")
        for config in CONFIGS:
            checked([CPACK, "--config", os.path.join(build, config), "-B", output],
                    env=environment)
        for deb in self.debs:
            again = os.path.join(output, os.path.basename(deb))
            with open(deb, "rb") as a, open(again, "rb") as b:
                same = a.read() == b.read()
            if not same:
                differ = run(["sh", "-c",
                              'cmp "$1" "$2"; diff <(dpkg-deb -c "$1") <(dpkg-deb -c "$2")',
                              "sh", deb, again], executable="/bin/bash")
                self.fail(f"the two packages {os.path.basename(deb)} differ: {differ.stdout}")
        # Nothing of either folder is left in the machine code.
        binaries = [self.inRoot(program) for program in PROGRAMS]
        binaries += [os.path.join(self.pythonRoot, module) for module in MODULE_FILES]
        for binary in binaries:
            with open(binary, "rb") as f:
                contents = f.read()
            for folder in (SOURCE_DIR, BUILD_DIR, copy):
                self.assertNotIn(folder.encode(), contents, binary)

    def testMembersAreSortedWithFixedOwnersAndTimes(self):
        for deb in self.debs:
            with self.subTest(os.path.basename(deb)):
                members = checked(["sh", "-c", 'dpkg-deb --fsys-tarfile "$1" | tar -tv --full-time',
                                   "sh", deb]).splitlines()
                names = [line.split()[-1] if " -> " not in line else line.split()[-3]
                         for line in members]
                self.assertEqual(names, sorted(names))
                self.assertEqual({line.split()[1] for line in members}, {"root/root"})
                self.assertEqual(len({" ".join(line.split()[3:5]) for line in members}), 1,
                                 members)

    def testContentsAndTheFontLink(self):
        self.assertEqual(packageFiles(self.root), PACKAGE_FILES)
        font = self.inRoot(PACKAGE_FONT)
        self.assertTrue(os.path.islink(font))
        target = os.path.normpath(os.path.join("/", os.path.dirname(PACKAGE_FONT),
                                               os.readlink(font)))
        self.assertEqual(target, DEBIAN_FONT)
        with open(self.inRoot("usr/share/doc/wave-medium/copyright")) as copyright:
            text = copyright.read()
        # The machine-readable format: the project's licence for everything, the font's for
        # the font, each licence's text once.
        self.assertTrue(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                        "copyright-format/1.0/\n"))
        paragraphs = [dict(re.findall(r"(?m)^([A-Za-z-]+): (.*)$", p)) for p in text.split("\n\n")]
        files = {p["Files"]: p["License"] for p in paragraphs if "Files" in p}
        self.assertEqual(files, {"*": "Expat", PACKAGE_FONT: "OFL-1.1"})
        licences = [p["License"] for p in paragraphs if "Files" not in p and "License" in p]
        self.assertEqual(sorted(licences), ["Expat", "OFL-1.1"])
        self.assertIn("SIL Open Font License, Version 1.1", text)
        with open(os.path.join(SOURCE_DIR, "LICENSE")) as f:
            self.assertTrue(f.readline().startswith("MIT License"))
        with gzip.open(self.inRoot("usr/share/doc/wave-medium/changelog.gz"), "rt") as changelog:
            self.assertTrue(changelog.readline().startswith(f"wave-medium ({VERSION}) "))

    def testLintianFindsNothing(self):
        # Every tag, down to the pedantic and the experimental ones; the packages' own overrides
        # (a false finding in the machine code) apply.
        for deb in self.debs:
            with self.subTest(os.path.basename(deb)):
                report = run(["lintian", "--pedantic", "--display-info", "--display-experimental",
                              deb])
                self.assertEqual((report.returncode, report.stdout), (0, ""), report.stderr)

    def testProgramsAreHardened(self):
        # Debian 12's C library links objects without control-flow marks into every program,
        # so no program built there carries them; everything else must be there.
        for program in PROGRAMS:
            report = run(["hardening-check", "--nocfprotection", self.inRoot(program)])
            self.assertEqual(report.returncode, 0, report.stdout)
            sections = checked(["readelf", "-S", "-W", self.inRoot(program)])
            self.assertNotIn(".comment", sections)
            self.assertNotIn(".symtab", sections)

    def testSoftwareCentreMetadataAndIcons(self):
        report = run(["appstreamcli", "validate", "--pedantic", "--no-net",
                      self.inRoot(METAINFO)])
        self.assertEqual(report.returncode, 0, report.stdout + report.stderr)
        self.assertNotRegex(report.stdout, r"(?m)^[EWIP]: ", report.stdout)
        with open(self.inRoot(METAINFO)) as f:
            metainfo = f.read()
        for part in [f'<release version="{VERSION}"', "<binary>wave-medium</binary>",
                     "<binary>wave-medium-record</binary>",
                     '<launchable type="desktop-id">wave-medium.desktop</launchable>',
                     "<project_license>MIT</project_license>"]:
            self.assertIn(part, metainfo)
        for size in ICON_SIZES:
            path = self.inRoot(f"usr/share/icons/hicolor/{size}x{size}/apps/wave-medium.png")
            with open(path, "rb") as f:
                header = f.read(24)
            self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", header[16:24]), (size, size), path)

    def testDesktopEntryAndManualPages(self):
        entry = self.inRoot("usr/share/applications/wave-medium.desktop")
        # No error, warning or hint.
        self.assertEqual(checked(["desktop-file-validate", entry]), "")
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


class PythonPackage(unittest.TestCase):
    """python3-wave-medium, the Python module's package."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Built.scratch
        cls.deb = Built.pythonDeb
        cls.root = Built.pythonRoot

    def inRoot(self, path):
        return os.path.join(self.root, path)

    def field(self, name):
        return checked(["dpkg-deb", "--field", self.deb, name]).strip()

    def testControlFields(self):
        self.assertEqual(self.field("Package"), "python3-wave-medium")
        self.assertEqual(self.field("Source"), "wave-medium")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Section"), "python")
        depends = [item.strip() for item in self.field("Depends").split(",")]
        major, minor = PYTHON_VERSION
        # The interpreter's versions that load a module built for this one, as dh_python3 names
        # them, NumPy, and the font the labels fall back to, before the libraries.
        self.assertEqual(depends[:4], [f"python3 (>= {major}.{minor}~)",
                                       f"python3 (<< {major}.{minor + 1})",
                                       "python3-numpy", "fonts-sil-doulos"])
        names = [item.split(" ")[0] for item in depends]
        for package in ["libc6", "libstdc++6", "libgomp1", "libsdl-ttf2.0-0"]:
            self.assertIn(package, names)
        self.assertIn("libsdl1.2-compat-shim | libsdl1.2debian (>= 1.2.15)", depends)
        # Linked with --as-needed: the recorder's file formats and the window's X library are
        # not loaded, nor is libpython, which the interpreter itself provides.
        for name in names:
            self.assertNotRegex(name, r"^(libhdf5|libpng|libx11|libpython)", depends)
        self.assertEqual(self.field("Suggests"), "")
        # The progress bar's tqdm, which the module does without.
        self.assertEqual(self.field("Recommends"), "python3-tqdm")

    def testContentsAndMaintainerScripts(self):
        # No font: the module falls back to Debian's.
        self.assertEqual(packageFiles(self.root), PYTHON_PACKAGE_FILES)
        with open(self.inRoot("usr/share/doc/python3-wave-medium/copyright")) as copyright:
            text = copyright.read()
        self.assertTrue(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                        "copyright-format/1.0/\n"))
        paragraphs = [dict(re.findall(r"(?m)^([A-Za-z-]+): (.*)$", p)) for p in text.split("\n\n")]
        self.assertEqual({p["Files"]: p["License"] for p in paragraphs if "Files" in p},
                         {"*": "Expat"})
        self.assertEqual([p["License"] for p in paragraphs if "Files" not in p and "License" in p],
                         ["Expat"])
        with gzip.open(self.inRoot("usr/share/doc/python3-wave-medium/changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith(f"wave-medium ({VERSION}) "))
        # The compiled files made after install and removed before removal, as dh_python3 does.
        control = os.path.join(self.scratch, "python-control")
        checked(["dpkg-deb", "--control", self.deb, control])
        for script, command in [("postinst", "py3compile -p python3-wave-medium"),
                                ("prerm", "py3clean -p python3-wave-medium")]:
            path = os.path.join(control, script)
            self.assertEqual(os.stat(path).st_mode & 0o777, 0o755, script)
            with open(path) as f:
                self.assertIn(command, f.read(), script)

    def testModulesAreStrippedAndHardened(self):
        for module in MODULE_FILES:
            sections = checked(["readelf", "-S", "-W", self.inRoot(module)])
            self.assertNotIn(".comment", sections)
            self.assertNotIn(".symtab", sections)
            self.assertNotIn("RUNPATH", checked(["readelf", "-d", self.inRoot(module)]))
            # Every file is built with _FORTIFY_SOURCE, but the cube's module copies only into
            # buffers of sizes the compiler cannot know, so it calls no checked function.
            options = ["--nocfprotection"] + (["--nofortify"] if "/_cube." in module else [])
            report = run(["hardening-check", *options, self.inRoot(module)])
            self.assertEqual(report.returncode, 0, report.stdout)

    def testUnpackedModuleImportsAndDrawsTheBuiltPicture(self):
        work = tempfile.mkdtemp(dir=self.scratch)

        def python(folder, code):
            environment = dict(os.environ, PYTHONPATH=folder, PYTHONDONTWRITEBYTECODE="1")
            return checked([DEBIAN_PYTHON, "-c", code], env=environment, cwd=work).splitlines()

        unpacked = self.inRoot("usr/lib/python3/dist-packages")
        kernels = "import wave_medium; print(wave_medium.kernels())"
        self.assertEqual(python(unpacked, kernels), python(BUILT_MODULE_DIR, kernels))
        self.assertIn("'portable'", python(unpacked, kernels)[0])
        # The unpacked module, with no font beside it, draws its labels with Debian's font, the
        # same pixels as the build tree's module with its copy.
        installed = python(unpacked, FIRST_PICTURE)
        built = python(BUILT_MODULE_DIR, FIRST_PICTURE)
        self.assertEqual(installed[0], self.inRoot(MODULE_FOLDER))
        self.assertEqual(built[0], os.path.join(BUILT_MODULE_DIR, "wave_medium"))
        self.assertEqual(installed[1:], built[1:])
        self.assertTrue(installed[1].startswith("(624, 624, 3) "), installed)


if __name__ == "__main__":
    unittest.main(verbosity=2)
