"""The window program on classic SDL 1.2.15, the package's alternative to sdl12-compat: the
library of Debian's libsdl1.2debian, unpacked into a scratch folder and loaded in place of the
installed one. Both libraries must give the same window and the same capture of the same frame.

CLASSIC_SDL is the folder to keep the unpacked library in (fetched with apt-get download when it
holds none); SCRIPTED_INPUT_SHIM the library that presses b during a chosen frame.
"""

import glob
import os
import subprocess
import tempfile
import unittest

from harness import CAPTURE_SIZE, SCREEN_SIZE, WindowTestCase, Xlib, readBmpHeader, waitFor

SHIM = os.environ.get("SCRIPTED_INPUT_SHIM", "")
CLASSIC_SDL = os.environ.get("CLASSIC_SDL", "")
CLASSIC_PACKAGE = "libsdl1.2debian"
CAPTURED_FRAME = 3


def classicSdlFolder():
    """The folder that holds classic SDL's libSDL-1.2.so.0, unpacked once into CLASSIC_SDL."""
    found = glob.glob(os.path.join(CLASSIC_SDL, "usr", "lib", "*", "libSDL-1.2.so.0"))
    if not found:
        os.makedirs(CLASSIC_SDL, exist_ok=True)
        with tempfile.TemporaryDirectory() as download:
            os.chmod(download, 0o777)  # apt's download user writes here when run as root
            fetched = subprocess.run(["apt-get", "download", CLASSIC_PACKAGE], cwd=download,
                                     capture_output=True, text=True)
            if fetched.returncode != 0 and os.geteuid() == 0:
                # A machine whose package lists were never fetched, or were cleaned, since its
                # packages were installed: fetch them once, then try again.
                subprocess.run(["apt-get", "update"], capture_output=True, text=True)
                fetched = subprocess.run(["apt-get", "download", CLASSIC_PACKAGE], cwd=download,
                                         capture_output=True, text=True)
            debs = glob.glob(os.path.join(download, f"{CLASSIC_PACKAGE}_*.deb"))
            if fetched.returncode != 0 or len(debs) != 1:
                raise AssertionError(f"apt-get download {CLASSIC_PACKAGE} failed: "
                                     f"{fetched.stderr.strip()}")
            version = subprocess.run(["dpkg-deb", "-f", debs[0], "Version"], check=True,
                                     capture_output=True, text=True).stdout.strip()
            if not version.startswith("1.2.15"):
                raise AssertionError(f"{CLASSIC_PACKAGE} is version {version}, not 1.2.15")
            subprocess.run(["dpkg", "-x", debs[0], CLASSIC_SDL], check=True)
        found = glob.glob(os.path.join(CLASSIC_SDL, "usr", "lib", "*", "libSDL-1.2.so.0"))
    if len(found) != 1:
        raise AssertionError(f"no single libSDL-1.2.so.0 under {CLASSIC_SDL}: {found}")
    return os.path.dirname(found[0])


class ClassicSdl(WindowTestCase):
    def runOn(self, name, libraryPath):
        """Runs the program on an Xvfb of its own with b pressed during CAPTURED_FRAME and a real
        Escape afterwards; answers the window's (x, y, width, height, depth) and the capture."""
        work = os.path.join(self.directory, name)
        captures = os.path.join(work, "captures")
        os.makedirs(captures)
        extra = {"LD_PRELOAD": SHIM, "SCRIPTED_KEYS": f"{CAPTURED_FRAME}:b",
                 "SCRIPTED_CAPTURES": captures}
        if libraryPath:
            extra["LD_LIBRARY_PATH"] = libraryPath
        server = self.startServer()
        program = self.startProgram(server.display, directory=work, extra=extra)
        window = self.findWindow(server, program)
        x = Xlib(server.display)
        self.addCleanup(x.close)
        geometry = x.windowGeometry(window)
        capture = os.path.join(captures, f"capture_{CAPTURED_FRAME:05d}.bmp")
        waitFor(lambda: os.path.exists(capture), 60, f"the capture of frame {CAPTURED_FRAME}")
        self.press(server, "Escape")
        self.assertEqual(program.wait(), 0, program.stderr())
        self.assertEqual((program.stdout(), program.stderr()), ("", ""))
        with open(capture, "rb") as f:
            return geometry, f.read()

    def testSameWindowAndCaptureAsSdl12Compat(self):
        self.assertTrue(SHIM and CLASSIC_SDL, "SCRIPTED_INPUT_SHIM and CLASSIC_SDL must be set")
        classic = classicSdlFolder()
        # The library that the program loads from that folder is the classic one.
        loaded = subprocess.run(["ldd", os.environ.get("WAVE_MEDIUM", "")], capture_output=True,
                                text=True, env={**os.environ, "LD_LIBRARY_PATH": classic})
        self.assertIn(os.path.join(classic, "libSDL-1.2.so.0"), loaded.stdout)

        compatGeometry, compatCapture = self.runOn("compat", None)
        classicGeometry, classicCapture = self.runOn("classic", classic)
        # Centred on the server's screen by both libraries.
        centred = ((SCREEN_SIZE[0] - 624) // 2, (SCREEN_SIZE[1] - 624) // 2, 624, 624, 24)
        self.assertEqual(compatGeometry, centred)
        self.assertEqual(classicGeometry, centred)
        self.assertEqual(len(classicCapture), CAPTURE_SIZE)
        self.assertTrue(classicCapture == compatCapture,
                        "classic SDL's capture differs from sdl12-compat's for the same frame")
        path = os.path.join(self.directory, "classic", "captures",
                            f"capture_{CAPTURED_FRAME:05d}.bmp")
        self.assertEqual(readBmpHeader(path), (624, 624, 24))


if __name__ == "__main__":
    unittest.main()
