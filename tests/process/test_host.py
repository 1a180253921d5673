"""The host's messages to the program's hidden main window, through splashctl."""

import time
import unittest

from splashrun import (DISMISS_WAIT_S, OK, USAGE, WM_SPLASH_CONTROL, WM_SPLASH_GETWINDOW,
                       ProgramTest, settings_text)

NO_TIMER = settings_text("0")


class Keep(ProgramTest):
    def test_keep_outlasts_several_timer_periods_then_close_ends(self):
        # Long enough a period for the keep to arrive first on a busy machine.
        program = self.run_program(settings_text("1000")).wait_ready()
        self.assertEqual(program.send("frame", WM_SPLASH_CONTROL, 0), 0)
        self.assertStaysUp(program, 3.5)
        program.ctl("close")
        self.assertEndsByItself(program)

    def test_keep_does_not_stop_a_key_press_from_dismissing(self):
        program = self.run_program(settings_text("1000")).wait_ready()
        program.ctl("keep")
        posted = time.monotonic()
        program.post("splash", "WM_KEYDOWN", 0x20)
        self.assertEndsByItself(program)
        self.assertGreaterEqual(time.monotonic() - posted, DISMISS_WAIT_S - 0.1)


class Quit(ProgramTest):
    def test_close_to_frame_hides_waits_and_ends(self):
        program = self.run_program(NO_TIMER).wait_ready()
        self.assertNotEqual(program.splash_window(), 0)
        asked = time.monotonic()
        program.ctl("quit")
        self.assertEndsByItself(program)
        self.assertGreaterEqual(time.monotonic() - asked, DISMISS_WAIT_S - 0.1,
                                "the frame closed without the dismissal's wait")

    def test_close_answers_zero_and_ends_the_program(self):
        program = self.run_program(NO_TIMER).wait_ready()
        self.assertEqual(program.send("frame", WM_SPLASH_CONTROL, 1), 0)
        self.assertEndsByItself(program)


class GetWindow(ProgramTest):
    def test_answers_the_splash_window_which_is_not_the_frame(self):
        program = self.run_program(NO_TIMER).wait_ready()
        splash = program.splash_window()
        self.assertNotEqual(splash, 0)
        self.assertEqual(program.splash_window(), splash, "the answer changed")
        # Only the frame answers the host message; the splash window's default handling gives 0.
        self.assertEqual(program.send(hex(splash), WM_SPLASH_GETWINDOW), 0)
        self.assertEqual(program.send("frame", WM_SPLASH_GETWINDOW, 7, 9), splash)

    def test_answers_zero_once_the_splash_is_destroyed(self):
        # The key press hides the splash and blocks the program for the dismissal's wait; a
        # query sent meanwhile is answered after the splash is destroyed and before the
        # WM_CLOSE that its destruction posted to the frame (sent messages come first). The
        # query goes to the frame's handle: finding the frame by class would itself wait for
        # the program and could arrive after that WM_CLOSE. A busy machine may miss the
        # window either way, so a few runs are allowed; a wrong answer every time fails.
        outcomes = []
        for _ in range(3):
            program = self.run_program(NO_TIMER).wait_ready()
            rc, frame, _ = program.ctl_run("frame")
            if rc == USAGE:
                self.skipTest("splashctl cannot print the frame's handle")
            program.post("splash", "WM_KEYDOWN", 0x20)
            time.sleep(0.1)
            rc, out, err = program.ctl_run("send", frame, WM_SPLASH_GETWINDOW)
            self.assertEndsByItself(program)
            program.stop()
            if rc == OK and int(out, 16) == 0:
                return
            outcomes.append((rc, out, err))
        self.fail(f"never answered 0 after the splash was destroyed: {outcomes}")

if __name__ == "__main__":
    unittest.main()
