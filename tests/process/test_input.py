"""Key-down and mouse-button-down messages dismiss the splash; other input does not."""

import time
import unittest

from splashrun import DISMISS_WAIT_S, ProgramTest, settings_text

NO_TIMER = settings_text("0")

# (target, message, wParam). Any window's queued press counts, the frame's too.
DISMISSING = [
    ("splash", "WM_KEYDOWN", 0x20),
    ("splash", "WM_SYSKEYDOWN", 0x41),
    ("splash", "WM_LBUTTONDOWN", 0x0001),
    ("splash", "WM_RBUTTONDOWN", 0x0002),
    ("splash", "WM_MBUTTONDOWN", 0x0010),
    ("splash", "WM_NCLBUTTONDOWN", 1),
    ("splash", "WM_NCRBUTTONDOWN", 1),
    ("splash", "WM_NCMBUTTONDOWN", 1),
    ("frame", "WM_KEYDOWN", 0x1B),
    ("frame", "WM_LBUTTONDOWN", 0x0001),
]

NOT_DISMISSING = [
    ("splash", "WM_KEYUP", 0x20),
    ("splash", "WM_MOUSEMOVE", 0),
    ("splash", "0x0202", 0),  # WM_LBUTTONUP
    ("splash", "0x0203", 1),  # WM_LBUTTONDBLCLK
    ("splash", "0x0102", 0x41),  # WM_CHAR
    ("splash", "0x00A0", 1),  # WM_NCMOUSEMOVE
]


class Dismissing(ProgramTest):
    def test_press_hides_then_ends_after_the_wait(self):
        for target, msg, wparam in DISMISSING:
            with self.subTest(target=target, msg=msg):
                program = self.run_program(NO_TIMER).wait_ready()
                posted = time.monotonic()
                program.post(target, msg, wparam)
                self.assertEndsByItself(program)
                self.assertGreaterEqual(time.monotonic() - posted, DISMISS_WAIT_S - 0.1)
                program.stop()


class NotDismissing(ProgramTest):
    def test_other_input_leaves_the_splash_up(self):
        for target, msg, wparam in NOT_DISMISSING:
            with self.subTest(target=target, msg=msg):
                program = self.run_program(NO_TIMER).wait_ready()
                program.post(target, msg, wparam)
                self.assertStaysUp(program, 1.5)
                program.ctl("close")
                self.assertEndsByItself(program)
                program.stop()


if __name__ == "__main__":
    unittest.main()
