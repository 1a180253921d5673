"""The program on a real X server (a private Xvfb per test): the splash on the screen pixel
for pixel, top-most, placed on the work area of the primary monitor, dismissed by real input,
and the program's end when the server goes away."""

import os
import time
import unittest

from splashrun import DISMISS_WAIT_S, Picture, ProgramTest, settings_text
from test_screen import as_shown, built_in_picture
from xserver import XServer

NO_TIMER = settings_text("0")

# How long the splash may take to show, or to go once dismissed, on a busy machine.
SHOW_TIMEOUT_S = 10.0
HIDE_WITHIN_S = 0.3


def as_shown_555(picture):
    """The picture on a 15-bit (5-5-5) screen, each channel widened back by its top bits."""
    def widen(v):
        top = v >> 3 << 3
        return top | top >> 5
    return Picture(picture.width, picture.height,
                   [[tuple(widen(c) for c in p) for p in row] for row in picture.rows])


def centred(start, length, area_start, area_length):
    """Whether a span of length at start is centred on the area (an odd margin either way)."""
    return abs(2 * (start - area_start) - (area_length - length)) <= 1


class X11Test(ProgramTest):
    def start_on(self, server, settings=NO_TIMER):
        program = self.run_program(settings, display="x11", x_display=server.display)
        program.wait_ready()
        return program

    def shown_splash(self, server, program):
        """The splash's X window once the screen shows it, as an XWindow."""
        deadline = time.monotonic() + SHOW_TIMEOUT_S
        while time.monotonic() < deadline:
            windows = server.splash_windows()
            if windows and server.bounds() is not None:
                return windows[0]
            self.assertTrue(program.running(), program.describe())
            time.sleep(0.05)
        self.fail(f"the splash did not appear; windows: {server.windows()}")

    def assertShowsPictureAt(self, server, picture, x, y):
        shown = server.screenshot(x, y, picture.width, picture.height)
        wrong = sum(a != b for ra, rb in zip(shown.rows, picture.rows) for a, b in zip(ra, rb))
        self.assertEqual(wrong, 0, f"{wrong} pixels differ from the built-in picture")


class OnScreen(X11Test):
    def test_the_picture_pixel_for_pixel_centred_and_nothing_else(self):
        # (case, Xvfb screen, extra arguments, depth the screen shows)
        servers = [
            ("shared memory, 24 bits", "1024x768x24", [], 24),
            ("no MIT-SHM: XPutImage", "1024x768x24", ["-extension", "MIT-SHM"], 24),
            ("16 bits", "800x600x16", [], 16),
            ("15 bits: converted per pixel", "800x600x15", [], 15),
        ]
        for case, screen_mode, extra, depth in servers:
            with self.subTest(case), XServer([screen_mode], extra) as server:
                width, height = map(int, screen_mode.split("x")[:2])
                picture = (as_shown_555(built_in_picture()) if depth == 15
                           else as_shown(built_in_picture(), depth))
                program = self.start_on(server)
                wid, x, y, w, h, override = self.shown_splash(server, program)[:6]
                self.assertEqual((w, h), (picture.width, picture.height))
                self.assertTrue(centred(x, w, 0, width), x)
                self.assertTrue(centred(y, h, 0, height), y)
                self.assertTrue(override, "the splash is left to a window manager")
                # The hidden main frame is not mapped: the splash is the only window.
                self.assertEqual([win[0] for win in server.windows()], [wid])
                self.assertEqual(server.bounds(), (x, y, x + w, y + h))
                self.assertShowsPictureAt(server, picture, x, y)
                self.assertEqual(server.focus(), wid, "the splash does not have the focus")
                program.ctl("close")
                self.assertEndsByItself(program)
                program.stop()

    def test_the_first_frame_of_the_window_is_the_picture(self):
        # On a patterned root an unpainted window would show the pattern (or garbage).
        for case, extra in (("shared memory", []), ("XPutImage", ["-extension", "MIT-SHM"])):
            with self.subTest(case), XServer(extra=extra, black_root=False) as server:
                seen = server.first_sight(int(SHOW_TIMEOUT_S * 1000))
                program = self.start_on(server)
                first = seen()
                self.assertIsNotNone(first, "the splash did not appear")
                picture = built_in_picture()
                self.assertEqual((first.width, first.height), (picture.width, picture.height))
                wrong = sum(a != b for ra, rb in zip(first.rows, picture.rows)
                            for a, b in zip(ra, rb))
                self.assertEqual(wrong, 0, f"the first frame differs in {wrong} pixels")
                program.ctl("close")
                self.assertEndsByItself(program)
                program.stop()

    def test_the_windows_say_what_they_are(self):
        with XServer() as server:
            program = self.start_on(server)
            splash = self.shown_splash(server, program)
            # WM_CLASS: the program's name, then the name of the splash window's class, which
            # the framework registered for style 0, the arrow cursor, no brush and no icon.
            self.assertEqual(splash.instance, os.path.basename(program.exe))
            self.assertRegex(splash.cls, r"^Afx:[0-9A-F]+:0:[0-9A-F]+:0:0$")
            # The hidden main frame is never shown, so it has no X window at all, mapped or
            # not: the splash is the program's one window and the one typed splash.
            every = server.windows(unmapped=True)
            self.assertEqual([w for w in every if w.instance == splash.instance], [splash])
            self.assertEqual([w for w in every if w.type == "splash"], [splash])
            program.ctl("close")
            self.assertEndsByItself(program)

    def test_an_ordinary_window_mapped_afterwards_stays_below(self):
        with XServer() as server:
            picture = built_in_picture()
            program = self.start_on(server)
            splash = self.shown_splash(server, program)
            x, y = splash.x, splash.y
            cover = server.cover(0, 0, 1024, 768)
            self.addCleanup(cover.wait)
            self.addCleanup(cover.stdin.close)
            time.sleep(0.3)  # time for the program to restack
            self.assertShowsPictureAt(server, picture, x, y)
            self.assertEqual(server.screenshot(0, 0, 1, 1).rows[0][0], (255, 255, 255),
                             "the covering window is not up")
            program.ctl("close")
            self.assertEndsByItself(program)


class Placement(X11Test):
    def test_centred_on_the_published_work_area(self):
        with XServer() as server:
            server.probe("workarea", 100, 50, 600, 400)
            program = self.start_on(server)
            _, x, y, w, h = self.shown_splash(server, program)[:5]
            self.assertTrue(centred(x, w, 100, 600), x)
            self.assertTrue(centred(y, h, 50, 400), y)

    def test_two_monitors_centre_on_the_primary_one(self):
        # Xinerama has no primary: its first screen is taken. RandR names one.
        with self.subTest("Xinerama"), XServer(["800x600x24", "800x600x24"]) as server:
            program = self.start_on(server)
            _, x, y, w, h = self.shown_splash(server, program)[:5]
            self.assertTrue(centred(x, w, 0, 800), x)
            self.assertTrue(centred(y, h, 0, 600), y)
            program.stop()
        with self.subTest("RandR, primary on the right"), XServer(["1600x600x24"]) as server:
            server.probe("monitor", "left", 0, 0, 800, 600, 0)
            server.probe("monitor", "right", 800, 0, 800, 600, 1)
            program = self.start_on(server)
            _, x, y, w, h = self.shown_splash(server, program)[:5]
            self.assertTrue(centred(x, w, 800, 800), x)
            self.assertTrue(centred(y, h, 0, 600), y)
            program.stop()
        with self.subTest("RandR, with a work area across both"), XServer(["1600x600x24"]) as server:
            server.probe("monitor", "left", 0, 0, 800, 600, 1)
            server.probe("monitor", "right", 800, 0, 800, 600, 0)
            server.probe("workarea", 0, 40, 1600, 560)  # a panel along the top
            program = self.start_on(server)
            _, x, y, w, h = self.shown_splash(server, program)[:5]
            self.assertTrue(centred(x, w, 0, 800), x)
            self.assertTrue(centred(y, h, 40, 560), y)


class Input(X11Test):
    def assertHidesAtOnceThenEnds(self, server, program, act):
        _, x, y, w, h = self.shown_splash(server, program)[:5]
        before = time.monotonic()  # the event comes after this, before act returns
        act(x + w // 2, y + h // 2)
        hidden_ms = server.wait_black(x, y, w, h, int(HIDE_WITHIN_S * 1000))
        self.assertIsNotNone(hidden_ms, f"the splash stays up {HIDE_WITHIN_S} s after the input")
        self.assertTrue(program.running(), "the program ended before the splash was seen gone")
        self.assertEqual(server.splash_windows(), [])
        self.assertEndsByItself(program)
        self.assertGreaterEqual(time.monotonic() - before, DISMISS_WAIT_S, hidden_ms)

    def test_a_real_click_on_the_splash_hides_it_at_once(self):
        for button in (1, 3):
            with self.subTest(button=button), XServer() as server:
                program = self.start_on(server)
                self.assertHidesAtOnceThenEnds(
                    server, program,
                    lambda x, y: server.xdotool("mousemove", x, y, "click", button))
                program.stop()

    def test_a_real_key_press_hides_it_at_once(self):
        for key in ("space", "Escape", "alt+x"):
            with self.subTest(key=key), XServer() as server:
                program = self.start_on(server)
                self.assertHidesAtOnceThenEnds(server, program,
                                               lambda x, y: server.xdotool("key", key))
                program.stop()

    def test_a_click_elsewhere_leaves_it_up(self):
        with XServer() as server:
            program = self.start_on(server)
            self.shown_splash(server, program)
            server.xdotool("mousemove", 5, 5, "click", 1)
            self.assertStaysUp(program, 1.5)
            self.assertEqual(len(server.splash_windows()), 1)
            program.ctl("close")
            self.assertEndsByItself(program)


class Server(X11Test):
    def test_the_program_ends_when_the_server_goes_away(self):
        with XServer() as server:
            program = self.start_on(server)
            self.shown_splash(server, program)
            endpoints = program.env["SPLASHWND_ENDPOINT_DIR"]
            server.kill()
            killed = time.monotonic()
            code = program.wait_end(timeout=5)
            self.assertIsNotNone(code, "the program hangs without its display")
            self.assertLess(time.monotonic() - killed, 1.0, "the program took too long to end")
            output = program.output()
            self.assertGreaterEqual(code, 0, f"the program was killed: {output}")
            self.assertIn("connection to the X display was lost", output)
            self.assertEqual(os.listdir(endpoints), [], "the endpoint was left behind")

    def test_x11_asked_for_without_a_display_is_an_error(self):
        program = self.run_program(NO_TIMER, display="x11")  # no DISPLAY at all
        code = program.wait_end(timeout=10)
        output = program.output()
        self.assertEqual(code, 1, output)
        self.assertIn("no X display can be opened", output)

    def test_peak_memory_does_not_grow_with_the_screen(self):
        peaks = {}
        for mode in ("1024x768x24", "3840x2160x24"):
            with XServer([mode]) as server:
                program = self.start_on(server)
                self.shown_splash(server, program)
                # The high-water mark of the process since its exec, with the picture shown.
                with open(f"/proc/{program.proc.pid}/status") as f:
                    peaks[mode] = next(int(line.split()[1]) for line in f
                                       if line.startswith("VmHWM:"))  # KiB
                program.ctl("close")
                self.assertEndsByItself(program)
                program.stop()
        growth = peaks["3840x2160x24"] - peaks["1024x768x24"]
        self.assertLess(growth, 3 * 1024, f"peak memory by screen: {peaks} KiB")


if __name__ == "__main__":
    unittest.main()
