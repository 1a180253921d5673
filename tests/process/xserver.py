"""A private Xvfb for one test, and the X clients the tests look and act through.

Each XServer starts its own Xvfb on a free display (Xvfb -displayfd picks it and reports it
once it accepts connections) and kills it on exit, so every test stands on its own. The probe
helper comes from XPROBE_EXE; xdotool sends real input through XTEST.
"""

import collections
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import splashrun
from splashrun import Picture

START_TIMEOUT_S = 15.0

# A child of the root as xprobe describes it: the type is _NET_WM_WINDOW_TYPE's last part in
# lower case ("splash"), instance and cls the two parts of WM_CLASS; "-" for what is not set.
XWindow = collections.namedtuple(
    "XWindow", "id x y width height override viewable type instance cls")


def require(*tools):
    """Skips the test when a tool is missing, except in CI, where that is a failure."""
    probe = os.environ.get("XPROBE_EXE")
    if not probe or not os.access(probe, os.X_OK):
        splashrun.unavailable("XPROBE_EXE names the built xprobe")
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        message = f"missing: {', '.join(missing)} (scripts/deps.sh test installs them)"
        if os.environ.get("CI"):
            raise AssertionError(message)
        raise unittest.SkipTest(message)


class XServer:
    """Xvfb with the given screens ("WxHxD" each), side by side under Xinerama when there
    are several; extra arguments go to Xvfb as they are."""

    def __init__(self, screens=("1024x768x24",), extra=(), black_root=True):
        require("Xvfb", "xdotool")
        self.screens, self.extra, self.black_root = list(screens), list(extra), black_root
        self.proc = None
        self.log = None
        self.display = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        read_fd, write_fd = os.pipe()
        args = ["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-noreset"]
        if self.black_root:
            args.append("-br")  # else the server's grey weave
        for i, screen in enumerate(self.screens):
            args += ["-screen", str(i), screen]
        if len(self.screens) > 1:
            args.append("+xinerama")
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(args + self.extra, pass_fds=(write_fd,),
                                     stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + START_TIMEOUT_S
        with os.fdopen(read_fd, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(16)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            self.stop()
            raise AssertionError(f"Xvfb did not start: {self.xvfb_output()}")
        self.display = ":" + number.strip().decode()

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
        if self.proc is not None:
            self.proc.wait()
            self.proc = None
        if self.log is not None:
            self.log.close()
            self.log = None

    def kill(self):
        """Ends the server at once, as a crash would."""
        self.proc.kill()
        self.proc.wait()
        self.proc = None

    def xvfb_output(self):
        if self.log is None:
            return ""
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def env(self):
        return dict(os.environ, DISPLAY=self.display)

    # ---- looking ----

    def probe(self, *args):
        r = subprocess.run([os.environ["XPROBE_EXE"], *map(str, args)], env=self.env(),
                           capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            raise AssertionError(f"xprobe {' '.join(map(str, args))}: {r.stderr}")
        return r.stdout

    def windows(self, unmapped=False):
        """The viewable top-level windows as XWindows, bottom first; with unmapped, every one."""
        out = []
        for line in self.probe("windows").splitlines():
            wid, x, y, w, h, override, viewable, kind, instance, cls = line.split(maxsplit=9)
            window = XWindow(int(wid, 16), int(x), int(y), int(w), int(h), override == "1",
                             viewable == "1", kind, instance, cls)
            if unmapped or window.viewable:
                out.append(window)
        return out

    def splash_windows(self):
        """The viewable windows typed splash."""
        return [w for w in self.windows() if w.type == "splash"]

    def focus(self):
        return int(self.probe("focus").strip(), 16)

    def screenshot(self, x=0, y=0, width=0, height=0):
        """The screen, or the rectangle of it, as a Picture."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "root.ppm")
            self.probe("shot", path, *((x, y, width, height) if width else ()))
            with open(path, "rb") as f:
                return picture_from_ppm(f.read())

    def first_sight(self, timeout_ms):
        """What the screen shows of the splash window the moment it is first seen viewable,
        as a Picture; None when it does not appear in time. Start it before the program."""
        folder = tempfile.mkdtemp()
        path = os.path.join(folder, "first.ppm")
        proc = subprocess.Popen([os.environ["XPROBE_EXE"], "appear", path, str(timeout_ms)],
                                env=self.env(), stdout=subprocess.DEVNULL)

        def result():
            try:
                if proc.wait(timeout=timeout_ms / 1000 + 30) != 0:
                    return None
                with open(path, "rb") as f:
                    return picture_from_ppm(f.read())
            finally:
                shutil.rmtree(folder, ignore_errors=True)
        return result

    def bounds(self):
        """(left, top, right, bottom) of the screen's pixels that are not black, or None."""
        out = self.probe("bounds").split()
        return None if out == ["none"] else tuple(map(int, out))

    def wait_black(self, x, y, width, height, timeout_ms):
        """Ms until the rectangle of the screen is all black (watched in a tight loop by the
        probe), or None when it stays not so for timeout_ms."""
        r = subprocess.run([os.environ["XPROBE_EXE"], "black",
                            *map(str, (x, y, width, height, timeout_ms))],
                           env=self.env(), capture_output=True, text=True, timeout=60)
        if r.returncode == 3:
            return None
        if r.returncode != 0:
            raise AssertionError(f"xprobe black: {r.stderr}")
        return int(r.stdout)

    # ---- acting ----

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env(), check=True, timeout=30,
                       stdout=subprocess.DEVNULL)

    def cover(self, x, y, width, height):
        """Maps an ordinary window of another client; it goes when the returned process is
        ended."""
        proc = subprocess.Popen([os.environ["XPROBE_EXE"], "cover",
                                 *map(str, (x, y, width, height))],
                                env=self.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                text=True)
        if proc.stdout.readline().strip() != "mapped":
            proc.kill()
            raise AssertionError("the covering window did not map")
        return proc


def ppm_parts(data):
    """((width, height, maximum), pixel bytes) of a binary PPM (P6)."""
    fields, pos = [], 2
    if data[:2] != b"P6":
        raise ValueError("not a binary PPM")
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[pos:end]))
        pos = end
    return tuple(fields), data[pos + 1:]


def picture_from_ppm(data):
    """A binary PPM (P6, 8 bits) as a Picture."""
    (width, height, _), pixels = ppm_parts(data)
    rows = []
    for y in range(height):
        line = pixels[3 * width * y: 3 * width * (y + 1)]
        rows.append([(line[3 * x], line[3 * x + 1], line[3 * x + 2]) for x in range(width)])
    return Picture(width, height, rows)
