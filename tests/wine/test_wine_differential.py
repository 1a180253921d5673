"""The same program built for both targets, side by side: the POSIX build on its headless
screen and the Windows build under Wine put the built-in picture at the same place with the
same pixels. The POSIX executable comes from SPLASHWND_POSIX_EXE."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from winerun import WineProgramTest, mismatches, read_bmp, screenshot, settings_text

SCREEN = (1024, 768)
PAINT_TIMEOUT_S = 15.0


def locate(region, expected, reach=2):
    """Where near the centre of the screen region(left, top, w, h) holds the whole picture."""
    width, height = len(expected[0]), len(expected)
    cx, cy = (SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            if mismatches(expected, region(cx + dx, cy + dy, width, height))[0] == 0:
                return cx + dx, cy + dy
    return None


def posix_picture_place(exe, expected):
    """Runs the POSIX build on a headless 1024 x 768 x 24 screen and finds the picture on it."""
    home = tempfile.mkdtemp(prefix="splashwnd-posix-run-")
    endpoints = tempfile.mkdtemp(prefix="splashwnd-ep-")
    shot = os.path.join(home, "screen.bmp")
    try:
        shutil.copy2(exe, home)
        with open(os.path.join(home, "Program Settings.ini"), "w", newline="") as f:
            f.write(settings_text("0"))
        env = dict(os.environ, SPLASHWND_DISPLAY="headless:%dx%dx24" % SCREEN,
                   SPLASHWND_SCREENSHOT=shot, SPLASHWND_ENDPOINT_DIR=endpoints)
        env.pop("DISPLAY", None)
        proc = subprocess.Popen([os.path.join(home, os.path.basename(exe))], cwd=home, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + PAINT_TIMEOUT_S
            while time.monotonic() < deadline and proc.poll() is None:
                try:
                    rows = read_bmp(shot)
                except (OSError, ValueError, IndexError):  # not written yet, or half written
                    rows = None
                if rows:
                    place = locate(lambda x, y, w, h: [r[x:x + w] for r in rows[y:y + h]],
                                   expected)
                    if place:
                        return place
                time.sleep(0.2)
            return None
        finally:
            proc.kill()
            proc.wait()
    finally:
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(endpoints, ignore_errors=True)


class BothTargets(WineProgramTest):
    def test_picture_at_the_same_place_with_the_same_pixels(self):
        posix_exe = os.environ.get("SPLASHWND_POSIX_EXE")
        if not posix_exe or not os.access(posix_exe, os.X_OK):
            self.skipTest("SPLASHWND_POSIX_EXE names no POSIX build of the program")
        here = os.path.dirname(os.path.abspath(__file__))
        source = os.environ.get("SPLASHWND_SOURCE_DIR", os.path.join(here, "..", ".."))
        expected = read_bmp(os.path.join(source, "res", "splash.bmp"))

        posix_place = posix_picture_place(posix_exe, expected)
        self.assertIsNotNone(posix_place, "the POSIX build never showed the whole picture")

        program = self.run_program(settings_text("0")).wait_ready()
        deadline = time.monotonic() + PAINT_TIMEOUT_S
        while True:
            screen = screenshot()
            wine_place = locate(screen.region, expected)
            if wine_place or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertIsNotNone(wine_place, "the Windows build never showed the whole picture")
        self.assertEqual(posix_place, wine_place, "POSIX and Windows place the picture apart")
        program.ctl("close")
        self.assertEndsByItself(program)


if __name__ == "__main__":
    unittest.main()
