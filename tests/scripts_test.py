#!/usr/bin/env python3
"""The scripts of scripts/, each run in a scratch tree of its own with stand-ins for the programs
it calls (apt-get, sudo, cmake, clang-format ...), so that nothing is installed or built.

Usage: scripts_test.py path/to/the/sources
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SOURCES = os.path.realpath(sys.argv.pop(1))
SCRIPTS = os.path.join(SOURCES, "scripts")
PATIENCE = 120  # seconds; only a guard against a hung script

# What a script's --help must not start: installing, building, testing, packaging.
WATCHED = ["apt-get", "sudo", "dpkg-query", "cmake", "ctest", "cpack", "ninja", "clang-format",
           "clang-format-14"]


def executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


class ScratchTree(unittest.TestCase):
    """A scratch folder with a tree of the sources' shape and a folder of stand-in programs
    first on PATH, each noting its arguments as one line of calls.log."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="wave-medium-scripts-")
        self.tree = os.path.join(self.scratch, "tree")
        self.stubs = os.path.join(self.scratch, "stubs")
        os.makedirs(os.path.join(self.tree, "scripts"))
        os.mkdir(self.stubs)
        self.calls = os.path.join(self.scratch, "calls.log")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def stub(self, name, body="exit 1"):
        """A stand-in for the program name: notes "name arguments", then runs body (sh)."""
        executable(os.path.join(self.stubs, name),
                   f'#!/bin/sh\necho "{name} $*" >> "{self.calls}"\n{body}\n')

    def script(self, name):
        """The real scripts/name, copied into the tree with the scripts' lib/ it sources."""
        copy = os.path.join(self.tree, "scripts", name)
        shutil.copy2(os.path.join(SCRIPTS, name), copy)
        lib = os.path.join(self.tree, "scripts", "lib")
        if not os.path.exists(lib):
            shutil.copytree(os.path.join(SCRIPTS, "lib"), lib)
        return copy

    def write(self, path, text):
        full = os.path.join(self.tree, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
        return full

    def run_(self, command, **environment):
        # No git repository around the tree, so that the scripts see it as an unpacked archive.
        env = dict(os.environ, PATH=self.stubs + os.pathsep + os.environ["PATH"],
                   GIT_DIR=os.path.join(self.scratch, "no-git"), LC_ALL="C")
        env.update(environment)
        return subprocess.run(command, cwd=self.scratch, env=env, capture_output=True, text=True,
                              timeout=PATIENCE)

    def called(self):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls) as f:
            return f.read().splitlines()


class Help(ScratchTree):
    def testEveryScriptAnswersHelpBeforeItInstallsOrBuilds(self):
        for stub in WATCHED:
            self.stub(stub)
        names = sorted(name for name in os.listdir(SCRIPTS)
                       if os.path.isfile(os.path.join(SCRIPTS, name))
                       and os.access(os.path.join(SCRIPTS, name), os.X_OK))
        self.assertIn("run", names)
        for name in names:
            for option in ("--help", "-h"):
                with self.subTest(script=name, option=option):
                    done = self.run_([os.path.join(SCRIPTS, name), option])
                    self.assertEqual((done.returncode, done.stderr), (0, ""))
                    self.assertTrue(done.stdout.lower().startswith(f"usage: scripts/{name}"),
                                    done.stdout)
                    self.assertEqual(self.called(), [])


class Run(ScratchTree):
    def testArgumentsReachTheProgramAfterBothProgramsAreBuilt(self):
        run = self.script("run")
        executable(os.path.join(self.tree, "scripts", "install-deps"),
                   f'#!/bin/sh\necho "install-deps $*" >> "{self.calls}"\n')
        executable(os.path.join(self.tree, "scripts", "build"),
                   f'#!/bin/sh\necho "build $*" >> "{self.calls}"\n')
        os.mkdir(os.path.join(self.tree, "build"))
        executable(os.path.join(self.tree, "build", "wave-medium"),
                   f'#!/bin/sh\necho "wave-medium $*" >> "{self.calls}"\n')
        prepared = ["install-deps run", "build --program-only"]
        cases = [
            ([], prepared + ["wave-medium "]),
            (["--version"], prepared + ["wave-medium --version"]),
            (["--", "--help"], prepared + ["wave-medium --help"]),
            (["a b", "c"], prepared + ["wave-medium a b c"]),
            (["--help"], []),
        ]
        for arguments, calls in cases:
            with self.subTest(arguments=arguments):
                if os.path.exists(self.calls):
                    os.remove(self.calls)
                done = self.run_([run, *arguments])
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(self.called(), calls)


class Build(ScratchTree):
    """scripts/build keeps a configuration as it is, so that run, test and package, which share
    build/, do not configure it back and forth."""

    def testConfiguresOnlyANewFolderOrOneThatLeavesOutWhatIsAsked(self):
        build = self.script("build")
        self.stub("cmake", "exit 0")
        program = ["--build build --target wave-medium wave-medium-record label-font "
                   "install-documents"]
        configureOff = ["-S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "
                        "-DWAVE_BENCH=OFF"]
        configureOn = ["-S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON "
                       "-DWAVE_BENCH=ON"]
        turnOn = ["-S . -B build -DBUILD_TESTING=ON -DWAVE_BENCH=ON"]
        everything = ["--build build"]
        # (the cache's BUILD_TESTING, or None for no build/; arguments; cmake's calls)
        cases = [
            (None, ["--program-only"], configureOff + program),
            (None, [], configureOn + everything),
            ("ON", ["--program-only"], program),
            ("OFF", ["--program-only"], program),
            ("ON", [], everything),
            ("on", ["stencil_test"], ["--build build --target stencil_test"]),
            ("OFF", [], turnOn + everything),
            ("OFF", ["--program-only", "wave-medium"], ["--build build --target wave-medium"]),
        ]
        for testing, arguments, calls in cases:
            with self.subTest(testing=testing, arguments=arguments):
                shutil.rmtree(os.path.join(self.tree, "build"), ignore_errors=True)
                if os.path.exists(self.calls):
                    os.remove(self.calls)
                if testing is not None:
                    self.write("build/build.ninja", "")
                    self.write("build/CMakeCache.txt", f"BUILD_TESTING:BOOL={testing}\n"
                               f"WAVE_BENCH:BOOL={testing}\n")
                done = self.run_([build, *arguments])
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                self.assertEqual(self.called(), ["cmake " + call for call in calls])

    def testAnOptionItDoesNotKnowIsOneLineAndStatus2(self):
        self.stub("cmake", "exit 0")
        done = self.run_([self.script("build"), "--program-onyl"])
        self.assertEqual(done.returncode, 2)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertEqual(self.called(), [])


class CheckFormat(ScratchTree):
    def setUp(self):
        super().setUp()
        self.checkFormat = self.script("check-format")
        shutil.copy2(os.path.join(SOURCES, ".clang-format"), self.tree)
        self.write("src/room/formatted.cpp", "int formatted()\n{\n    return 1;\n}\n")
        # Outside the usual folders' first three, and badly laid out.
        self.write("fuzz/unformatted.cpp", "int   unformatted( ){return 2;}\n")

    def testNamesTheUnformattedFilesOrSaysInOneLineWhyItCannotCheck(self):
        self.stub("old-clang-format", 'echo "Debian clang-format version 13.0.1"')
        self.stub("broken-clang-format",
                  '[ "$1" = --version ] && { echo "clang-format version 14.0.6"; exit 0; }\n'
                  'echo "error: cannot read the style" >&2; exit 1')
        real = shutil.which("clang-format-14") or "clang-format"
        # (CLANG_FORMAT, status, what stderr says, its lines at most)
        cases = [
            (real, 1, "fuzz/unformatted.cpp", 2),
            (os.path.join(self.stubs, "absent-clang-format"), 2, "not found", 1),
            ("old-clang-format", 2, "is not clang-format 14", 1),
            ("broken-clang-format", 2, "failed on", 1),
        ]
        for program, status, says, lines in cases:
            with self.subTest(program=program):
                done = self.run_([self.checkFormat], CLANG_FORMAT=program)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(says, done.stderr)
                self.assertLessEqual(len(done.stderr.splitlines()), lines, done.stderr)
                self.assertNotIn("src/room/formatted.cpp", done.stderr)


class CheckMap(ScratchTree):
    # The table of rooms that every map needs, for the scratch tree's rooms.
    ROOMS = """| folder | owns | may include | links |
|---|---|---|---|
| `src/low/` | the bottom | nothing of the project | no SDL |
| `src/mid/` | the middle | `low` | SDL |
| `src/top/` | the top | `mid`, `low` | SDL |
| `bench/` | what is measured | everything above, and the tests' support (`tests/support.*`) | |
| `tests/` | what is proved | whatever it tests | GoogleTest |
"""

    def check(self, text, rooms=ROOMS):
        """check-map on a map of the rooms and text: its status, the files it misses, the rest,
        with the text's lines numbered from 1."""
        self.write("docs/architecture.md", f"# The map\n\n{rooms}\n{text}\n")
        done = self.run_([self.script("check-map")])
        lines = done.stderr.splitlines()
        missing = [line.strip() for line in lines if line.startswith("  ")]
        others = [line for line in lines if not line.startswith("  ") and "names none" not in line]
        first = rooms.count("\n") + 4
        others = [re.sub(r"(?<=architecture\.md:)\d+", lambda m: str(int(m[0]) - first + 1), line)
                  for line in others]
        return done.returncode, sorted(missing), sorted(others)

    def testNamesEachFileThatTheMapLeavesOut(self):
        rooms = ("| folder | owns | may include |\n|---|---|---|\n"
                 "| `src/room/` | a room | nothing of the project |\n"
                 "| `bench/` | what is measured | everything above |\n")
        for path in ("src/room/alpha.cpp", "src/room/alpha.h", "src/room/beta.cpp",
                     "bench/gamma.cpp", "bench/peers/delta.h", "bench/CMakeLists.txt"):
            self.write(path, "")
        # (the map's text, the files it misses, the names that name no file)
        cases = [
            ("`alpha.*`, `src/room/beta.cpp`, `gamma.cpp`, `peers/delta.h`, `CMakeLists.txt`",
             [], []),
            ("`alpha.cpp` and `alpha.h`; `beta.*`; `gamma.*`, `delta.*` and `CMakeLists.txt`",
             [], []),
            ("`alpha.*`, beta.cpp in plain words, `gamma`, `delta.h`, `CMakeLists.txt`",
             ["src/room/beta.cpp", "bench/gamma.cpp"], []),
            ("`alpha.cpp`, `beta.cpp`, `gamma.cpp`, `delta.cpp`",
             ["bench/CMakeLists.txt", "bench/peers/delta.h", "src/room/alpha.h"],
             ["check-map: docs/architecture.md:1: `delta.cpp` names no file"]),
        ]
        for text, missing, gone in cases:
            with self.subTest(text=text):
                status, listed, others = self.check(text, rooms)
                self.assertEqual(status, 1 if missing or gone else 0, others)
                self.assertEqual(listed, sorted(missing))
                self.assertEqual(others, sorted(gone))

    def testNamesEachFileOfTheMapThatIsNotThere(self):
        for path in ("src/low/alpha.cpp", "src/low/alpha.h", "src/low/beta.cpp",
                     "bench/gamma.cpp", "bench/peers/delta.h", "tests/old_test.py"):
            self.write(path, "")
        rooms = ("| folder | owns | may include |\n|---|---|---|\n"
                 "| `src/low/` | the bottom | nothing of the project |\n"
                 "| `bench/` | what is measured | everything above |\n"
                 "| `tests/` | what is proved | whatever it tests |\n")
        named = "`alpha.*`, `beta.cpp`, `gamma.cpp`, `delta.h`.\n\n"
        room = "### `src/low/`: the bottom\n\n"
        table = "| file | owns |\n|---|---|\n"
        # (the text after the named files, line 3 on; the lines that name what is not there)
        cases = [
            (f"{room}{table}| `alpha.*` | the first |\n| `beta.cpp` | the second |", []),
            (f"{room}{table}| `alpha.*` | the first |\n| `omega.h`, `beta.cpp` | gone |",
             ["8: `omega.h` names no file in src/low/"]),
            # A room's own entries lie in its folder, though the name is found elsewhere.
            (f"{room}{table}| `gamma.cpp` | the benchmark's |",
             ["7: `gamma.cpp` names no file in src/low/"]),
            (f"{room}- `alpha.*`: the first;\n- `zeta.*`: gone.\n\n`beta.cpp`: the second",
             ["6: `zeta.*` names no file in src/low/"]),
            ("`src/low/old.cpp`, `src/low/alpha.*`, `peers/delta.h`, `peers/omega.*`, "
             "`old_test.py`, `new_test.py`, `tests/`, `src/gone/`",
             ["3: `src/low/old.cpp` names no file", "3: `peers/omega.*` names no file",
              "3: `new_test.py` names no file", "3: `src/gone/` names no file"]),
            ('`#include "low/alpha.h"`, `#include "low/omega.h"`',
             ['3: `#include "low/omega.h"` names no file']),
            # Spans that read as no file of the tree: outputs, build folders, placeholders,
            # options, benchmarks' names, the extension alone.
            ("`screen_capture.bmp`, `build/`, `build-fuzz/`, `fuzz/corpus/NAME/`, "
             "`--keys 'r@x'`, `<module>_test.cpp`, `StepCube/256`, `.*`, `/proc/meminfo`, "
             "`wave_medium._cube`", []),
        ]
        for text, gone in cases:
            with self.subTest(text=text):
                status, missing, others = self.check(named + text, rooms)
                self.assertEqual(missing, [])
                self.assertEqual(others, sorted(f"check-map: docs/architecture.md:{line}"
                                                for line in gone))
                self.assertEqual(status, 1 if gone else 0, others)

    def testNamesEachIncludeThatCrossesTheBoundsOfItsRoom(self):
        files = {
            "src/low/hidden.h": "",
            "src/low/low.h": '#include "low/hidden.h"\n#include <SDL.h>\n#include "mid/mid.h"\n',
            "src/mid/mid.h": '#include <SDL/SDL_ttf.h>\n#include "low/low.h"\n',
            "src/mid/mid.cpp": '#include "mid/mid.h"\n#include "top/top.h"\n'
                               '  #  include "low/hidden.h"\n#include <vector>\n',
            "src/top/top.h": '#include "mid/mid.h"\n#include "low/low.h"\n#include "mid.h"\n'
                             '#include "generated_at_build_time.h"\n',
            "bench/bench.cpp": '#include "top/top.h"\n#include "tests/support.h"\n'
                               '#include "tests/other.h"\n#include "low/hidden.h"\n',
            "tests/support.h": "",
            "tests/other.h": "",
            "tests/low_test.cpp": '#include "low/hidden.h"\n#include "bench/bench.h"\n',
        }
        for path, text in files.items():
            self.write(path, text)
        named = ("`hidden.h`, `low.h`, `mid.*`, `top.h`, `bench.cpp`, `support.h`, `other.h`, "
                 "`low_test.cpp`\n\n### `src/low/`\n\n| file | owns |\n|---|---|\n"
                 "| `hidden.h` | private to the low: what none above it sees |\n")
        status, missing, others = self.check(named)
        self.assertEqual(status, 1, others)
        self.assertEqual(missing, [])
        self.assertEqual(others, sorted("check-map: " + line for line in [
            "src/low/low.h:2: room low may not include SDL (SDL.h)",
            "src/low/low.h:3: room low may not include room mid (mid/mid.h)",
            "src/mid/mid.cpp:2: room mid may not include room top (top/top.h)",
            "src/mid/mid.cpp:3: room mid may not include low/hidden.h, private to room low",
            'src/top/top.h:3: room top includes "mid.h", naming no folder',
            "bench/bench.cpp:3: room bench may not include room tests (tests/other.h)",
            "bench/bench.cpp:4: room bench may not include low/hidden.h, private to room low",
        ]))

    def testAMapWhoseRoomsItCannotReadIsOneLineAndStatus2(self):
        unread = self.ROOMS.replace("`mid`, `low`", "the rooms below")
        cases = [
            (self.ROOMS.replace("may include", "takes"), "has no table of rooms"),
            (unread, "cannot read what `src/top/` may include"),
            (self.ROOMS.replace("`mid`, `low`", "`mid`, `bottom`"), "`bottom`"),
            (self.ROOMS + "\n### `src/low/`\n\n| file | owns |\n|---|---|\n"
             "| `low.h` | private to the basement |\n", "basement, which is no room"),
        ]
        self.write("src/low/low.h", "")
        for rooms, says in cases:
            with self.subTest(says=says):
                self.write("docs/architecture.md", f"# The map\n\n{rooms}\n`low.h`\n")
                done = self.run_([self.script("check-map")])
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(says, done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)


class InstallDeps(ScratchTree):
    """scripts/install-deps against stand-ins for apt-get and sudo, as a user with sudo."""

    def setUp(self):
        super().setUp()
        self.installDeps = self.script("install-deps")
        self.stub("id", 'echo 1000')
        self.stub("sudo", '[ "$1" = -v ] && exit 0\nexec "$@"')
        self.stub("dpkg-query", "exit 1")  # nothing is installed
        self.cache = os.path.join(self.scratch, "cache")
        self.log = os.path.join(self.cache, "wave-medium", "install-deps.log")

    def apt(self, install):
        """apt-get that updates, dry-runs three packages and installs as install (sh) says."""
        self.stub("apt-get", 'for a; do case "$a" in update) echo "Hit:1 lists"; exit 0;; '
                  '-s) printf "Inst one (1)\\nInst two (2)\\nInst three (3)\\n"; exit 0;; '
                  'esac; done\n' + install)

    def testShowsHowFarTheInstallGotAndKeepsAptOutputInTheLog(self):
        steps = "".join(f"echo dlstatus:{i}:{percent}.0000:Retrieving file {i} of 3 >&3\n"
                        for i, percent in ((1, 0), (2, 33), (3, 66), (3, 100)))
        steps += "".join(f"echo pmstatus:pkg{i}:{i * 5}.5000:Unpacking pkg{i}: a:b >&3\n"
                         for i in range(21))
        self.apt(steps + 'echo "Setting up pkg20 (1.0) ..."')
        done = self.run_([self.installDeps, "--", "one"], XDG_CACHE_HOME=self.cache)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "")
        lines = done.stderr.splitlines()
        self.assertEqual(lines[:3], ["install-deps: installing 1 Debian package: one",
                                     "install-deps: updating the package lists",
                                     "install-deps: 3 packages to install in all, with what "
                                     "those need"])
        self.assertEqual(lines[3:-1],
                         [f"install-deps: downloaded {p} %" for p in (20, 60, 100)]
                         + [f"install-deps: unpacked and set up {p} %" for p in range(10, 101, 10)])
        self.assertTrue(lines[-1].startswith("install-deps: installed, after "), lines[-1])
        with open(self.log) as f:
            self.assertIn("Setting up pkg20 (1.0) ...", f.read())
        self.assertIn("sudo sh -c", "\n".join(self.called()))

    def testAFailedInstallIsOneLineNamingAptErrorAndTheLog(self):
        self.apt('echo pmstatus:one:40.0000:Unpacking one >&3\n'
                 'echo "dpkg: error processing one" >&2\necho "E: Sub-process returned an '
                 'error code (1)" >&2\nexit 100')
        done = self.run_([self.installDeps, "--", "one"], XDG_CACHE_HOME=self.cache)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.splitlines()[-1],
                         "install-deps: the install failed (E: Sub-process returned an error "
                         f"code (1)); apt-get's output is in {self.log}")
        with open(self.log) as f:
            self.assertIn("dpkg: error processing one", f.read())


if __name__ == "__main__":
    unittest.main(verbosity=2)
