"""What SplashWnd.exe puts on the Xvfb screen under Wine: the built-in picture (bitmap 102),
centred on the 1024 x 768 screen, pixel for pixel, and nothing once it is closed."""

import os
import time
import unittest

from winerun import (WineProgramTest, mismatches, read_bmp, screenshot, settings_text,
                     viewable_windows)

from bmpfiles import palette_picture, rgb_picture  # noqa: E402  (beside the process tests)

SCREEN = (1024, 768)
PAINT_TIMEOUT_S = 15.0


def splash_bmp():
    source = os.environ.get("SPLASHWND_SOURCE_DIR",
                            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    return os.path.join(source, "res", "splash.bmp")


def found_near(screen, expected, left, top, reach=2):
    """Where close by the picture is on the screen instead, for the failure message."""
    width, height = len(expected[0]), len(expected)
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            region = screen.region(left + dx, top + dy, width, height)
            if (dx or dy) and mismatches(expected, region)[0] == 0:
                return f"; the whole picture is at ({left + dx}, {top + dy})"
    return ""


def assert_painted(test, expected, left, top):
    """Waits until the screen shows the picture at (left, top), pixel for pixel."""
    width, height = len(expected[0]), len(expected)
    deadline = time.monotonic() + PAINT_TIMEOUT_S
    while True:
        screen = screenshot()
        count, first = mismatches(expected, screen.region(left, top, width, height))
        if count == 0 or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    test.assertEqual(count, 0, f"{count} pixels differ at ({left}, {top}); first {first}"
                     f"{found_near(screen, expected, left, top)}")


class BuiltInPicture(WineProgramTest):
    def test_shown_centred_pixel_for_pixel_then_gone(self):
        expected = read_bmp(splash_bmp())
        width, height = len(expected[0]), len(expected)
        # Centred on the work area, here the whole screen, as Windows' frameworks centre:
        # the middle less half the extent, (342, 287) for 341 x 195.
        left = SCREEN[0] // 2 - width // 2
        top = SCREEN[1] // 2 - height // 2

        screen = screenshot()
        self.assertEqual((screen.width, screen.height), SCREEN)
        before = screen.region(left, top, width, height)

        program = self.run_program(settings_text("0")).wait_ready()
        assert_painted(self, expected, left, top)

        program.ctl("close")
        self.assertEndsByItself(program)
        after = screenshot().region(left, top, width, height)
        self.assertEqual(mismatches(before, after)[0], 0, "the picture stays on the screen")

    def test_the_splash_is_the_only_window_on_the_screen(self):
        expected = read_bmp(splash_bmp())
        program = self.run_program(settings_text("0")).wait_ready()
        # The hidden main frame never appears: one window, the picture's size. Wine maps its X
        # windows after the program's own calls return, so the first viewable ones are awaited.
        instance = os.path.basename(program.exe)
        deadline = time.monotonic() + 10
        windows = viewable_windows(instance)
        while not windows and time.monotonic() < deadline:
            time.sleep(0.05)
            windows = viewable_windows(instance)
        self.assertEqual([w[:2] for w in windows], [(len(expected[0]), len(expected))],
                         f"viewable windows (width, height, x, y): {windows}")
        program.ctl("close")
        self.assertEndsByItself(program)
        self.assertEqual(viewable_windows(os.path.basename(program.exe)), [])


class ConfiguredPicture(WineProgramTest):
    """The file named by "SplashWnd", read by the program's own reader and shown through
    Wine's CreateDIBitmap: its size, centred, pixel for pixel."""

    COLOURS = [(0xF3, 0x07, 0x81), (0x21, 0xC2, 0xE3), (0x7E, 0x3D, 0x1A), (0xF1, 0xEE, 0x85),
               (0x13, 0x61, 0xA5)]

    def assertShown(self, content, expected):
        width, height = len(expected[0]), len(expected)
        left = SCREEN[0] // 2 - width // 2
        top = SCREEN[1] // 2 - height // 2
        program = self.run_program(settings_text("0", "pic.bmp"), files={"pic.bmp": content})
        program.wait_ready()
        assert_painted(self, expected, left, top)
        windows = viewable_windows(os.path.basename(program.exe))
        self.assertEqual([w[:2] for w in windows], [(width, height)], windows)
        program.ctl("close")
        self.assertEndsByItself(program)

    def test_eight_bit_file(self):
        rows = [[(x + 2 * y) % len(self.COLOURS) for x in range(23)] for y in range(11)]
        self.assertShown(palette_picture(rows, self.COLOURS),
                         [[self.COLOURS[i] for i in row] for row in rows])

    def test_top_down_true_colour_file(self):
        rows = [[(0x40 + 9 * x, 0x30 + 17 * y, 0xC0 - 5 * x - 3 * y) for x in range(19)]
                for y in range(7)]
        self.assertShown(rgb_picture(rows, top_down=True), rows)


if __name__ == "__main__":
    unittest.main()
