"""What the program puts on the (headless) screen: the built-in picture, centred, and
nothing once it is dismissed."""

import os
import time
import unittest

from splashrun import Picture, ProgramTest, settings_text

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SPLASH_BMP = os.path.join(os.environ.get("SPLASHWND_SOURCE_DIR", SOURCE), "res", "splash.bmp")

NO_TIMER = settings_text("0")

# (display, screen width, screen height): the splash is centred on the work area.
SCREENS = [
    ("headless", 1024, 768),
    ("headless:800x600x32", 800, 600),
    ("headless:640x480x24", 640, 480),
]


def built_in_picture():
    with open(SPLASH_BMP, "rb") as f:
        return Picture.from_bmp(f.read())


class Screen(ProgramTest):
    def shown_screen(self, program, timeout=10.0):
        """The first presented screen with something on it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            screen = program.screen()
            if screen is not None and screen.bounds() is not None:
                return screen
            time.sleep(0.05)
        self.fail("nothing was presented on the screen" if program.screen() is None
                  else "the screen stayed black")

    def test_built_in_picture_centred_at_its_own_size(self):
        expected = built_in_picture()
        for display, width, height in SCREENS:
            with self.subTest(display):
                program = self.run_program(NO_TIMER, display=display, screenshot=True)
                program.wait_ready()
                screen = self.shown_screen(program)
                self.assertEqual((screen.width, screen.height), (width, height))
                left, top, right, bottom = screen.bounds()
                self.assertEqual((right - left, bottom - top), (expected.width, expected.height))
                # Centred; an odd margin may fall either way.
                self.assertLessEqual(abs(2 * left - (width - expected.width)), 1, left)
                self.assertLessEqual(abs(2 * top - (height - expected.height)), 1, top)
                shown = screen.crop(left, top, right, bottom)
                wrong = sum(a != b for ra, rb in zip(shown.rows, expected.rows)
                            for a, b in zip(ra, rb))
                self.assertEqual(wrong, 0, f"{wrong} pixels differ from the built-in picture")
                program.stop()

    def test_dismissal_hides_before_the_wait(self):
        program = self.run_program(NO_TIMER, screenshot=True)
        program.wait_ready()
        self.shown_screen(program)
        # The program hides the splash, then sleeps: a black screen must be seen while the
        # program still runs. Watch from before the post returns, so that a slow splashctl
        # cannot eat the wait.
        poster = program.post_async("splash", "WM_KEYDOWN", 0x20)
        self.addCleanup(poster.wait)
        deadline = time.monotonic() + 10
        while True:
            black, running = program.screen_is_black()
            if black or not running or time.monotonic() > deadline:
                break
            time.sleep(0.01)
        self.assertEqual(poster.wait(timeout=30), 0, "splashctl post failed")
        self.assertTrue(black, "the splash stayed on the screen")
        self.assertTrue(running, "the program ended before the screen turned black")
        self.assertEndsByItself(program)


if __name__ == "__main__":
    unittest.main()
