"""The program as its users meet it: its own Xvfb, the real binary, real X input.

Every process started here is ended by its process id when the test that started it ends.
"""

import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.environ.get("WAVE_MEDIUM") or os.path.join(HERE, "..", "..", "build", "wave-medium")
CAPTION_START = "3-D Spherical Standing Waves."
CAPTURE = "screen_capture.bmp"
CAPTURE_SIZE = 54 + 624 * 624 * 3  # file header, info header, 624 rows of 1872 bytes
SCREEN_SIZE = (1024, 768)  # of each test's Xvfb

# Generous, for a loaded machine: conditions are waited on, never timed.
WINDOW_TIMEOUT = 60  # the window opens before the 1.9 GB medium is written
EVENT_TIMEOUT = 60   # the first frame follows that start-up; then one command a frame
EXIT_TIMEOUT = 60


def pollUntil(condition, timeout):
    """Polls condition until it answers something true, and answers that; None after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(0.05)


def waitFor(condition, timeout, what):
    """Like pollUntil, but fails the test after timeout seconds."""
    value = pollUntil(condition, timeout)
    if not value:
        raise AssertionError(f"timed out after {timeout} s waiting for {what}")
    return value


class Xlib:
    """The few X library calls that xdotool does not offer."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class KeyboardState(ctypes.Structure):
        _fields_ = [("key_click_percent", ctypes.c_int), ("bell_percent", ctypes.c_int),
                    ("bell_pitch", ctypes.c_uint), ("bell_duration", ctypes.c_uint),
                    ("led_mask", ctypes.c_ulong), ("global_auto_repeat", ctypes.c_int),
                    ("auto_repeats", ctypes.c_char * 32)]

    CLIENT_MESSAGE = 33
    CAPS_LOCK_LED = 1

    def __init__(self, display):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.c_void_p]
        self.lib.XGetKeyboardControl.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                  ctypes.c_void_p]
        self.display = self.lib.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError(f"cannot open display {display}")

    def close(self):
        self.lib.XCloseDisplay(self.display)

    def sendDeleteWindow(self, window):
        """What a window manager sends when the user closes the window."""
        message = Xlib.ClientMessage()
        message.type = Xlib.CLIENT_MESSAGE
        message.window = window
        message.message_type = self.lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = self.lib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        message.data[1] = 0  # CurrentTime
        event = (ctypes.c_long * 24)()  # the size of any X event
        ctypes.memmove(event, ctypes.byref(message), ctypes.sizeof(message))
        if not self.lib.XSendEvent(self.display, window, 0, 0, event):
            raise AssertionError("XSendEvent failed")
        self.lib.XFlush(self.display)

    class WindowAttributes(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                    ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                    ("depth", ctypes.c_int), ("rest", ctypes.c_char * 256)]

    def windowGeometry(self, window):
        """(x, y, width, height, depth) of a window; x and y within its parent."""
        attributes = Xlib.WindowAttributes()
        if not self.lib.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            raise AssertionError(f"XGetWindowAttributes failed for window {window}")
        return (attributes.x, attributes.y, attributes.width, attributes.height,
                attributes.depth)

    def keyboardState(self):
        state = Xlib.KeyboardState()
        self.lib.XGetKeyboardControl(self.display, ctypes.byref(state))
        return state


class SaveWatcher:
    """Counts the captures completed in a directory: each one is a new screen_capture.bmp."""

    IN_CLOSE_WRITE = 0x008
    IN_MOVED_TO = 0x080
    HEADER = struct.Struct("iIII")

    def __init__(self, directory):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_CLOEXEC | os.O_NONBLOCK)
        if self.fd < 0 or libc.inotify_add_watch(
                self.fd, directory.encode(), self.IN_CLOSE_WRITE | self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.saves = 0

    def close(self):
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1

    def _drain(self, timeout):
        if not select.select([self.fd], [], [], timeout)[0]:
            return
        data = os.read(self.fd, 65536)
        offset = 0
        while offset < len(data):
            _, mask, _, length = self.HEADER.unpack_from(data, offset)
            offset += self.HEADER.size
            name = data[offset:offset + length].rstrip(b"\0").decode()
            offset += length
            if name == CAPTURE and mask & (self.IN_CLOSE_WRITE | self.IN_MOVED_TO):
                self.saves += 1

    def waitForSaves(self, count, timeout=EVENT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while self.saves < count:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting for capture {count}; saw {self.saves}")
            self._drain(left)

    def total(self):
        """All saves so far, once the program has ended."""
        self._drain(0.2)
        return self.saves


def readBmpHeader(path):
    """(width, height, bits per pixel) of a BMP file."""
    with open(path, "rb") as f:
        header = f.read(54)
    if len(header) < 54 or header[:2] != b"BM":
        raise AssertionError(f"{path} is not a BMP file")
    width, height = struct.unpack_from("<ii", header, 18)
    (bits,) = struct.unpack_from("<H", header, 28)
    return width, abs(height), bits


class XServer:
    """An Xvfb of its own, on the first free display, ready for clients once constructed."""

    def __init__(self):
        self.log = tempfile.TemporaryFile()
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "{}x{}x24".format(*SCREEN_SIZE), "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=self.log)
        os.close(write)
        with os.fdopen(read, "rb") as pipe:
            ready = select.select([pipe], [], [], 30)[0]
            number = pipe.readline().strip() if ready else b""
        if not number:
            self.stop()
            raise AssertionError(f"Xvfb did not start: {self.describe()}")
        self.display = ":" + number.decode()
        if not pollUntil(lambda: xdotool(self.display, "getdisplaygeometry")[0] == 0, 30):
            self.stop()
            raise AssertionError(f"Xvfb on {self.display} takes no clients: {self.describe()}")

    def describe(self):
        """Whether the server still runs, and the end of what it said."""
        self.log.seek(0)
        said = self.log.read().decode(errors="replace").strip().splitlines()[-5:]
        state = "running" if self.process.poll() is None else f"ended ({self.process.returncode})"
        return f"Xvfb {state}; its last words: {' | '.join(said) or 'none'}"

    def stop(self):
        """Ends the server by its process id, politely, as a session that ends would."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Program:
    """The real program in a working directory, its stdout and stderr kept in files."""

    def __init__(self, directory, environment, program=PROGRAM, logs=None, arguments=(),
                 preexec=None):
        logs = logs or directory
        self.outPath = os.path.join(logs, "stdout.txt")
        self.errPath = os.path.join(logs, "stderr.txt")
        with open(self.outPath, "wb") as out, open(self.errPath, "wb") as err:
            self.process = subprocess.Popen([program, *arguments], cwd=directory,
                                            env=environment, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err, preexec_fn=preexec)

    def wait(self, timeout=EXIT_TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program was still running after {timeout} s") from None

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()

    def stdout(self):
        with open(self.outPath, "rb") as f:
            return f.read().decode(errors="replace")

    def stderr(self):
        with open(self.errPath, "rb") as f:
            return f.read().decode(errors="replace")

    def stderrLines(self):
        return self.stderr().splitlines()


def xdotool(display, *arguments):
    """Runs xdotool on the display; answers its status and its output."""
    result = subprocess.run(["xdotool", *arguments], env={**os.environ, "DISPLAY": display},
                            capture_output=True, text=True, timeout=30)
    return result.returncode, result.stdout.strip()


def focusWindow(server, program):
    """The program's window, once it is mapped and holds the keyboard focus."""
    display = server.display

    def focused():
        if program.process.poll() is not None:
            raise AssertionError(f"the program ended early: {program.stderr().strip()}; "
                                 f"{server.describe()}")
        code, found = xdotool(display, "search", "--onlyvisible", "--name", CAPTION_START)
        if code != 0 or not found:
            return None
        window = found.splitlines()[0]
        xdotool(display, "windowfocus", window)
        code, focus = xdotool(display, "getwindowfocus")
        return int(window) if code == 0 and focus == window else None
    return waitFor(focused, WINDOW_TIMEOUT, "the program's window")


def baseEnvironment():
    """The caller's environment without any display or video driver choice."""
    environment = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        environment.pop(name, None)
    return environment


class WindowTestCase(unittest.TestCase):
    """A fresh temporary directory per test; helpers that start Xvfb and the program in it."""

    def setUp(self):
        if not os.path.exists(PROGRAM):
            self.fail(f"no program at {PROGRAM}; build it first")
        self.directory = tempfile.mkdtemp(prefix="wave-medium-e2e-")
        self.addCleanup(shutil.rmtree, self.directory, ignore_errors=True)

    def startServer(self):
        server = XServer()
        self.addCleanup(server.stop)
        return server

    def startProgram(self, display, directory=None, program=PROGRAM, logs=None, extra=None,
                     arguments=(), preexec=None):
        """The program on the given X display (None: no display at all), with extra variables,
        its arguments, and preexec run in the child before it starts."""
        environment = baseEnvironment()
        if display is not None:
            environment["DISPLAY"] = display
        environment.update(extra or {})
        running = Program(directory or self.directory, environment, program, logs, arguments,
                          preexec)
        self.addCleanup(running.kill)
        return running

    def xdotool(self, server, *arguments):
        return xdotool(server.display, *arguments)

    def findWindow(self, server, program):
        return focusWindow(server, program)

    def press(self, server, *keys):
        """Real key presses through the X test extension, to the focused window."""
        code, _ = self.xdotool(server, "key", *keys)
        self.assertEqual(code, 0, f"xdotool key {keys}")

    def watchSaves(self, directory=None):
        watcher = SaveWatcher(directory or self.directory)
        self.addCleanup(watcher.close)
        return watcher
