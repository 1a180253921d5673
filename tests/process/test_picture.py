"""The picture named by "SplashWnd": the splash takes its size and shows its pixels on the
(headless) screen; any file that cannot be shown leaves the built-in picture."""

import os
import shutil
import tempfile
import unittest

from bmpfiles import bmp_file, palette_picture, rgb_picture
import test_screen
from splashrun import Picture, ProgramTest, settings_text
from test_screen import as_shown, built_in_picture

# None of these is black (the empty screen), white or in the 8-bit system palette.
COLOURS = [(0xF3, 0x07, 0x81), (0x21, 0xC2, 0xE3), (0x7E, 0x3D, 0x1A), (0xF1, 0xEE, 0x85),
           (0x13, 0x61, 0xA5), (0xC4, 0xBE, 0xFB), (0x56, 0xA9, 0x37)]


def indexed_rows(width, height):
    return [[(x + 2 * y) % len(COLOURS) for x in range(width)] for y in range(height)]


def as_picture(rows, colours=COLOURS):
    return Picture(len(rows[0]), len(rows), [[colours[i] for i in row] for row in rows])


def rgb_rows(width, height):
    return [[(0x40 + 9 * x, 0x30 + 17 * y, 0xC0 - 5 * x - 3 * y) for x in range(width)]
            for y in range(height)]


class ConfiguredPicture(ProgramTest):
    shown_screen = test_screen.Screen.shown_screen

    def shown(self, content, display="headless", name="pic.bmp", setting=None):
        """What the splash shows of a file named `setting` (default: its own name)."""
        program = self.run_program(settings_text("0", setting or name), display=display,
                                   screenshot=True, files={name: content})
        program.wait_ready()
        screen = self.shown_screen(program)
        left, top, right, bottom = screen.bounds()
        program.stop()
        return screen.crop(left, top, right, bottom)

    def assertShows(self, shown, expected):
        self.assertEqual((shown.width, shown.height), (expected.width, expected.height))
        wrong = [(x, y, a, b) for y, (ra, rb) in enumerate(zip(shown.rows, expected.rows))
                 for x, (a, b) in enumerate(zip(ra, rb)) if a != b]
        self.assertEqual(wrong[:5], [], f"{len(wrong)} pixels differ")

    def test_eight_bit_file_at_32_and_8_bits_per_pixel(self):
        rows = indexed_rows(23, 11)
        content = palette_picture(rows, COLOURS)
        for display in ("headless", "headless:1024x768x8"):
            with self.subTest(display):
                # On the palette display the picture's own palette gives its exact colours.
                self.assertShows(self.shown(content, display), as_picture(rows))

    def test_true_colour_file_at_32_and_8_bits_per_pixel(self):
        rows = rgb_rows(19, 7)
        content = rgb_picture(rows)
        expected = Picture(19, 7, rows)
        for display, depth in (("headless", 32), ("headless:1024x768x8", 8)):
            with self.subTest(display):
                self.assertShows(self.shown(content, display), as_shown(expected, depth))

    def test_top_down_file_is_upright(self):
        rows = indexed_rows(13, 6)
        cases = [("8-bit", palette_picture(rows, COLOURS, top_down=True), "headless"),
                 ("8-bit", palette_picture(rows, COLOURS, top_down=True), "headless:1024x768x8"),
                 ("24-bit", rgb_picture([[COLOURS[i] for i in row] for row in rows],
                                        top_down=True), "headless")]
        for name, content, display in cases:
            with self.subTest(name, display=display):
                self.assertShows(self.shown(content, display), as_picture(rows))

    def test_files_that_cannot_be_shown_leave_the_built_in_picture(self):
        built_in = built_in_picture()
        rows = indexed_rows(23, 11)
        good = palette_picture(rows, COLOURS)
        # A picture that would show if its name were taken as an absolute path.
        elsewhere = tempfile.mkdtemp(prefix="splashwnd-picture-")
        self.addCleanup(shutil.rmtree, elsewhere)
        absolute = os.path.join(elsewhere, "pic.bmp")
        with open(absolute, "wb") as f:
            f.write(good)
        cases = {
            "missing": ("other.bmp", good),
            "empty": ("pic.bmp", b""),
            "not a BMP": ("pic.bmp", b"GIF89a" + bytes(200)),
            "cut short": ("pic.bmp", good[:-1]),
            "108-byte header": ("pic.bmp", palette_picture(rows, COLOURS, info_size=108)),
            "absolute path": (absolute, b""),
        }
        for case, (setting, content) in cases.items():
            with self.subTest(case):
                program = self.run_program(settings_text("0", setting), screenshot=True,
                                           files={"pic.bmp": content})
                program.wait_ready()
                screen = self.shown_screen(program)
                left, top, right, bottom = screen.bounds()
                self.assertShows(screen.crop(left, top, right, bottom), built_in)
                program.stop()


if __name__ == "__main__":
    unittest.main()
