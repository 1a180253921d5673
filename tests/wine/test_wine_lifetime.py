"""SplashWnd.exe's life under Wine, driven by splashctl.exe through the real FindWindowW and
SendMessageW."""

import time
import unittest

from winerun import (DISMISS_WAIT_S, DISMISSAL_WAIT_CASES, MISSING, NOT_RUNNING, OK,
                     WM_SPLASH_GETWINDOW, WineProgramTest, run_ctl, settings_text)


class Timer(WineProgramTest):
    def test_ends_by_itself_after_timer_and_dismissal_wait(self):
        for case, settings, timer_ms in [
            ("settings file missing: 500", MISSING, 500),
            ("blank before, letter after: 250", settings_text(" 250x"), 250),
        ]:
            with self.subTest(case):
                program = self.run_program(settings)
                self.assertEndsByItself(program, at_least_s=timer_ms / 1000 + DISMISS_WAIT_S - 0.1)
                program.stop()


class HostControl(WineProgramTest):
    def test_no_timer_stays_until_close(self):
        program = self.run_program(settings_text("0")).wait_ready()
        self.assertStaysUp(program, 2.0)
        program.ctl("close")
        self.assertEndsByItself(program)

    def test_keep_outlasts_the_timer_then_close_ends(self):
        program = self.run_program(settings_text("2000")).wait_ready()
        program.ctl("keep")
        self.assertStaysUp(program, 3.0)
        program.ctl("close")
        self.assertEndsByItself(program)

    def test_close_to_frame_hides_waits_and_ends(self):
        program = self.run_program(settings_text("0")).wait_ready()
        asked = time.monotonic()
        program.ctl("quit")
        self.assertEndsByItself(program)
        self.assertGreaterEqual(time.monotonic() - asked, DISMISS_WAIT_S - 0.1,
                                "the program ended without the dismissal wait")


class GetWindow(WineProgramTest):
    def test_answers_the_splash_window_while_it_is_up_and_nothing_after(self):
        program = self.run_program(settings_text("0")).wait_ready()
        splash = program.splash_window()
        self.assertNotEqual(splash, 0)
        self.assertEqual(program.send("frame", WM_SPLASH_GETWINDOW), splash)
        program.ctl("close")
        self.assertEndsByItself(program)
        rc, out, err = program.ctl_run("window")
        self.assertEqual(rc, NOT_RUNNING, f"splashctl window after the end: {out} {err}")


class DismissalWait(WineProgramTest):
    def test_host_asks_while_the_program_waits_out_a_dismissal(self):
        for case, args, rc, out in DISMISSAL_WAIT_CASES:
            with self.subTest(case):
                self.assertDismissalWaitCase(args, rc, out)


class NoProgram(unittest.TestCase):
    def test_splashctl_finds_no_program(self):
        for args in (["window"], ["quit"], ["wait", "--gone", "--timeout", "100"]):
            with self.subTest(args=args):
                rc, _, err = run_ctl(*args)
                expected = OK if args[0] == "wait" else NOT_RUNNING
                self.assertEqual(rc, expected, err)


if __name__ == "__main__":
    unittest.main()
