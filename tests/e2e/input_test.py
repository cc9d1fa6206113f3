"""Real key presses and a window manager's close request against the running program."""

import os
import time
import unittest

from harness import CAPTURE, CAPTURE_SIZE, WindowTestCase, Xlib, readBmpHeader

REPEAT_HOLD = 1.5  # seconds, well past the X server's auto-repeat delay


class Input(WindowTestCase):
    def testBSavesWithAnyModifierAHeldKeyGivesOnePressAndEscapeQuits(self):
        server = self.startServer()
        program = self.startProgram(server.display)
        self.findWindow(server, program)
        saves = self.watchSaves()
        x = Xlib(server.display)
        self.addCleanup(x.close)

        self.press(server, "b")
        saves.waitForSaves(1)
        capture = os.path.join(self.directory, CAPTURE)
        self.assertEqual(readBmpHeader(capture), (624, 624, 24))
        self.assertEqual(os.path.getsize(capture), CAPTURE_SIZE)

        self.press(server, "shift+b")
        saves.waitForSaves(2)

        self.press(server, "Caps_Lock")
        self.assertTrue(x.keyboardState().led_mask & Xlib.CAPS_LOCK_LED, "Caps Lock is on")
        self.press(server, "b")
        saves.waitForSaves(3)
        self.press(server, "Caps_Lock")
        self.assertFalse(x.keyboardState().led_mask & Xlib.CAPS_LOCK_LED, "Caps Lock is off")

        # The server repeats a held key; the program must see it pressed once.
        self.assertTrue(x.keyboardState().global_auto_repeat, "the X server repeats held keys")
        self.xdotool(server, "keydown", "b")
        time.sleep(REPEAT_HOLD)
        self.xdotool(server, "keyup", "b")
        saves.waitForSaves(4)

        # Escape queues behind anything a repeat might have added, so every save is counted.
        self.press(server, "Escape")
        self.assertEqual(program.wait(), 0)
        self.assertEqual(saves.total(), 4)
        self.assertEqual(readBmpHeader(capture), (624, 624, 24))
        self.assertEqual(sorted(os.listdir(self.directory)),
                         sorted([CAPTURE, "stdout.txt", "stderr.txt"]))
        self.assertEqual(program.stdout(), "")
        self.assertEqual(program.stderr(), "")

    def testClosingTheWindowEndsTheRunWithStatus0(self):
        server = self.startServer()
        program = self.startProgram(server.display)
        window = self.findWindow(server, program)
        saves = self.watchSaves()
        self.press(server, "b")
        saves.waitForSaves(1)  # the frame loop is running

        x = Xlib(server.display)
        self.addCleanup(x.close)
        x.sendDeleteWindow(window)
        self.assertEqual(program.wait(), 0)
        self.assertEqual(program.stdout(), "")
        self.assertEqual(program.stderr(), "")


if __name__ == "__main__":
    unittest.main()
