"""What the program puts on the (headless) screen: the built-in picture, centred, and
nothing once it is dismissed."""

import os
import stat
import time
import unittest

from splashrun import Picture, ProgramTest, settings_text

SCREENSHOT = "screen.bmp"


def screenshot_at(make):
    """A prepare function: SPLASHWND_SCREENSHOT names what make(path) puts there."""
    def prepare(home, env):
        path = os.path.join(home, SCREENSHOT)
        make(path)
        env["SPLASHWND_SCREENSHOT"] = path
    return prepare


def device_node(path):
    if os.geteuid() != 0:
        raise unittest.SkipTest("needs root to make a device node")
    os.mknod(path, 0o20666, os.makedev(1, 3))  # as /dev/null

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SPLASH_BMP = os.path.join(os.environ.get("SPLASHWND_SOURCE_DIR", SOURCE), "res", "splash.bmp")

NO_TIMER = settings_text("0")

# (display, screen width, screen height, bits per pixel): the splash is centred on the work
# area.
SCREENS = [
    ("headless", 1024, 768, 32),
    ("headless:800x600x32", 800, 600, 32),
    ("headless:640x480x24", 640, 480, 24),
    ("headless:1024x768x16", 1024, 768, 16),
    ("headless:1024x768x8", 1024, 768, 8),
]


def built_in_picture():
    with open(SPLASH_BMP, "rb") as f:
        return Picture.from_bmp(f.read())


def system_palette_8():
    """The 8-bit system palette before any realization: ten static colours at each end and a
    colour cube of 3, 3 and 2 bits of red, green and blue between."""
    low = [0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
           0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0]
    high = [0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
            0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF]
    rgb = [(c >> 16, (c >> 8) & 0xFF, c & 0xFF) for c in low]
    rgb += [((i & 7) << 5, ((i >> 3) & 7) << 5, ((i >> 6) & 3) << 6) for i in range(10, 246)]
    return rgb + [(c >> 16, (c >> 8) & 0xFF, c & 0xFF) for c in high]


def device_colour(depth):
    """How a screen of that depth shows an (r, g, b) colour, as its screenshot gives it back."""
    if depth >= 24:
        return lambda c: c
    if depth == 16:
        def widen(v, bits):
            top = v >> (8 - bits) << (8 - bits)
            return top | top >> bits
        return lambda c: (widen(c[0], 5), widen(c[1], 6), widen(c[2], 5))
    palette = system_palette_8()
    nearest = {}

    def lookup(c):
        # The nearest entry by squared distance; the first one wins a tie.
        if c not in nearest:
            nearest[c] = min(palette, key=lambda p: sum((a - b) ** 2 for a, b in zip(p, c)))
        return nearest[c]
    return lookup


def as_shown(picture, depth):
    convert = device_colour(depth)
    return Picture(picture.width, picture.height,
                   [[convert(p) for p in row] for row in picture.rows])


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
        picture = built_in_picture()
        for display, width, height, depth in SCREENS:
            with self.subTest(display):
                expected = as_shown(picture, depth)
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

    def test_dismissal_hides_at_once_then_waits(self):
        # A key press, and the host's close: the screen turns black as soon as the program
        # has taken the message, and the program still runs the half second after that.
        # Both bounds are measured so that a slow test machine can only make them looser.
        for command in (("post", "splash", "WM_KEYDOWN", 0x20), ("quit",)):
            with self.subTest(command=command[0]):
                program = self.run_program(NO_TIMER, screenshot=True)
                program.wait_ready()
                self.shown_screen(program)
                ctl = program.ctl_async(*command)
                self.addCleanup(ctl.wait)
                taken = black = ended = None
                deadline = time.monotonic() + 10
                while ended is None and time.monotonic() < deadline:
                    if taken is None and ctl.poll() is not None:
                        taken = time.time()  # splashctl returns once the message is queued
                    if black is None:
                        black = program.black_screen_time()
                    if not program.running():
                        ended = time.time()
                    time.sleep(0.005)
                self.assertEqual(ctl.wait(timeout=30), 0, "splashctl failed")
                self.assertIsNotNone(black, "the splash stayed on the screen")
                self.assertIsNotNone(ended, "the program did not end")
                if taken is not None:
                    # A loaded machine with the sanitizer build has been seen taking 0.54 s to
                    # hide and write the screen, so this bound only catches a splash left up;
                    # hiding after the wait is caught by the gap before the end, below.
                    self.assertLess(black - taken, 1.5, "the screen turned black late")
                self.assertGreaterEqual(ended - black, 0.4,
                                        "the program ended too soon after hiding the splash")
                self.assertEqual(program.wait_end(), 0)
                program.stop()


class ScreenshotTarget(ProgramTest):
    def test_only_a_regular_file_is_replaced(self):
        for case, make, kind in [("FIFO", os.mkfifo, stat.S_ISFIFO),
                                 ("directory", os.mkdir, stat.S_ISDIR),
                                 ("device node", device_node, stat.S_ISCHR)]:
            with self.subTest(case):
                program = self.run_program(NO_TIMER, prepare=screenshot_at(make)).wait_ready()
                self.assertNotEqual(program.splash_window(), 0, "the splash is not shown")
                program.ctl("close")
                self.assertEndsByItself(program)
                path = os.path.join(os.path.dirname(program.exe), SCREENSHOT)
                self.assertTrue(kind(os.lstat(path).st_mode), "the target was replaced")
                self.assertEqual(os.listdir(os.path.dirname(path)).count(SCREENSHOT), 1)
                output = program.output()
                self.assertEqual(output.count("cannot write the screenshot"), 1, output)
                program.stop()


if __name__ == "__main__":
    unittest.main()
