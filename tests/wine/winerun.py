"""Runs the Windows executables under Wine, with the process tests' Program driving them.

The tests run inside scripts/wine-env.sh, which provides the Wine prefix and the Xvfb screen
(WINEPREFIX, DISPLAY). All programs of a run share that one Wine desktop, where FindWindowW
sees every program's window, so the tests of a run never overlap.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))

import splashrun  # noqa: E402  (the shared process-test helpers)
from splashrun import (  # noqa: E402,F401  (re-exported for the tests)
    DISMISS_WAIT_S, DISMISSAL_WAIT_CASES, MISSING, NOT_RUNNING, OK, WM_SPLASH_GETWINDOW,
    settings_text)


def require_wine():
    if not os.environ.get("SPLASHWND_WINE_ENV"):
        raise unittest.SkipTest("run through scripts/wine-env.sh (a Wine prefix and Xvfb)")


class WineProgram(splashrun.Program):
    """One run of SplashWnd.exe under Wine, in a fresh folder with its settings file."""

    def __init__(self, settings=None, files=None):
        require_wine()
        super().__init__(settings, files=files)

    def start(self):
        home = tempfile.mkdtemp(prefix="splashwnd-wine-run-")
        self._dirs.append(home)
        self.exe = os.path.join(home, os.path.basename(self.exe_src))
        self.prepare_home(home)
        self.env = dict(os.environ)
        self.started_at = time.monotonic()
        # `wine` execs the Windows process itself, so this pid is the program's.
        self.proc = subprocess.Popen(["wine", self.exe], cwd=home, env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)

    def ctl_run(self, *args, timeout=splashrun.CTL_TIMEOUT_S):
        return run_ctl(*args, env=self.env, timeout=timeout)


def run_ctl(*args, env=None, timeout=splashrun.CTL_TIMEOUT_S):
    """Runs splashctl.exe under Wine; returns (exit code, stdout, stderr)."""
    require_wine()
    _, ctl = splashrun.executables()
    r = subprocess.run(["wine", ctl, *map(str, args)], env=env, capture_output=True, text=True,
                       timeout=timeout)
    return r.returncode, r.stdout.strip(), r.stderr.strip()


class WineProgramTest(splashrun.ProgramTest):
    def run_program(self, settings=None, files=None):
        program = WineProgram(settings, files)
        self.addCleanup(program.stop)
        program.start()
        return program


# ---- pixels ----


def read_bmp(path):
    """A BMP file's pixels as rows (top row first) of (r, g, b), for palette or 24-bit files."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        return splashrun.Picture.from_bmp(data).rows
    except ValueError as error:
        raise ValueError(f"{path}: {error}") from None


class Screen:
    """The X screen's pixels, from xwd's dump of the root window (ZPixmap, true colour)."""

    def __init__(self, data):
        fields = struct.unpack_from(">25I", data, 0)
        (header_size, version, pixmap_format, depth, width, height, _, byte_order, _, _, _,
         bits_per_pixel, bytes_per_line, _, red_mask, green_mask, blue_mask, _, _,
         ncolors) = fields[:20]
        if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
            raise ValueError(f"unexpected xwd dump: version {version}, format {pixmap_format}, "
                             f"{bits_per_pixel} bits per pixel")
        self.width, self.height, self.depth = width, height, depth
        self._bpp = bits_per_pixel // 8
        self._stride = bytes_per_line
        self._order = "little" if byte_order == 0 else "big"
        self._masks = (red_mask, green_mask, blue_mask)
        self._pixels = data[header_size + 12 * ncolors:]

    def pixel(self, x, y):
        start = y * self._stride + x * self._bpp
        value = int.from_bytes(self._pixels[start:start + self._bpp], self._order)
        return tuple((value & m) >> ((m & -m).bit_length() - 1) for m in self._masks)

    def region(self, left, top, width, height):
        return [[self.pixel(left + x, top + y) for x in range(width)] for y in range(height)]


def screenshot():
    """The whole Xvfb screen now."""
    data = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True,
                          timeout=30).stdout
    return Screen(data)


def mismatches(expected, actual):
    """How many pixels differ, and the first difference as text."""
    count, first = 0, ""
    for y, (row_e, row_a) in enumerate(zip(expected, actual)):
        for x, (e, a) in enumerate(zip(row_e, row_a)):
            if e != a:
                count += 1
                first = first or f"({x}, {y}): expected {e}, got {a}"
    return count, first


def viewable_windows(instance):
    """(width, height, x, y) of the viewable top-level X windows whose WM_CLASS instance (the
    executable's name, for Wine's windows) is the given one."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                          check=True, timeout=30).stdout
    found = []
    child = re.compile(r'^\s+(0x[0-9a-f]+) .*\("([^"]*)" "[^"]*"\)'
                       r'\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)')
    for line in tree.splitlines():
        m = child.match(line)
        if not m or m.group(2).lower() != instance.lower():
            continue
        info = subprocess.run(["xwininfo", "-id", m.group(1)], capture_output=True, text=True,
                              timeout=30).stdout
        if "Map State: IsViewable" in info:
            found.append(tuple(int(m.group(i)) for i in range(3, 7)))
    return found
