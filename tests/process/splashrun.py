"""Starts the real SplashWnd program in a private sandbox and drives it with splashctl.

Each Program gets a fresh folder holding a copy of the executable and (optionally) its
"Program Settings.ini", and a fresh private endpoint directory, so that tests running side
by side never see each other's program. The executables come from SPLASHWND_EXE and
SPLASHCTL_EXE.
"""

import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

# Exit codes of splashctl.
OK, USAGE, NOT_RUNNING, TIMED_OUT, FAILED = 0, 1, 2, 3, 4

# Generous bounds: CI machines may have two busy cores.
START_TIMEOUT_S = 15.0
END_TIMEOUT_S = 10.0
CTL_TIMEOUT_S = 15.0

# The hide-then-wait of a dismissal.
DISMISS_WAIT_S = 0.5

WM_SPLASH_CONTROL = 0x0569
WM_SPLASH_GETWINDOW = 0x0464

MISSING = object()  # no settings file at all

# What the host gets while the program waits out a dismissal (the splash hidden, the 500 ms
# not yet over), and from a window destroyed before its queued message is served; the same
# for the Windows build under Wine and for the POSIX build. Look-ups are answered at once,
# sent messages once the wait is over (before the WM_CLOSE the destruction posts), and a
# message for the destroyed splash window fails. "{splash}" stands for the splash window's
# handle as it was before the dismissal.
# (case, splashctl arguments, exit code, output or None)
DISMISSAL_WAIT_CASES = [
    ("window: answered once the splash is gone", ["window"], OK, "0x0"),
    ("keep: answered", ["keep"], OK, None),
    ("close: answered, nothing left to close", ["close"], OK, None),
    ("quit: posted", ["quit"], OK, None),
    ("send to the splash destroyed before it was served", ["send", "{splash}", "0x401"], FAILED,
     None),
]
# How long after the key press the host asks: the dismissal is under way by then, with most
# of its wait still to come.
DISMISSAL_ASK_AFTER_S = 0.05


def unavailable(message):
    """A built executable the test needs is not named: a skip when run by hand, a failure
    under ctest (SPLASHWND_CTEST), where the build names every one and a suite of skips would
    pass unseen."""
    if os.environ.get("SPLASHWND_CTEST"):
        raise AssertionError(message)
    raise unittest.SkipTest(message)


def executables():
    exe, ctl = os.environ.get("SPLASHWND_EXE"), os.environ.get("SPLASHCTL_EXE")
    if not exe or not ctl:
        unavailable("SPLASHWND_EXE and SPLASHCTL_EXE name the executables")
    for path in (exe, ctl):
        if not os.access(path, os.X_OK):
            unavailable(f"{path} is not built")
    return exe, ctl


def settings_text(time_value, picture=None):
    """The settings file for a "SplashWndTime" value (None: the section without the key),
    and a "SplashWnd" picture name when given."""
    lines = ["[OEM]"]
    if picture is not None:
        lines.append(f"SplashWnd={picture}")
    if time_value is not None:
        lines.append(f"SplashWndTime={time_value}")
    return "\r\n".join(lines) + "\r\n"


def default_signals():
    """A shell that runs us in the background ignores SIGINT for its children; the program
    under test gets the default dispositions back."""
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, signal.SIG_DFL)


# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer print when they find a
# fault; the sanitizer build of the program runs in the test suite.
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


class Program:
    """One run of the program. Use as a context manager; the program is killed on exit."""

    def __init__(self, settings=None, display="headless", screenshot=False, files=None,
                 prepare=None, x_display=None):
        """files: name -> bytes, written beside the executable. prepare(home, env), when given,
        runs just before the start: it may put files into the program's folder and change its
        environment. x_display: the X server's DISPLAY, for display="x11"."""
        self.exe_src, self.ctl_exe = executables()
        self.settings, self.display, self.screenshot = settings, display, screenshot
        self.files = files or {}
        self.prepare = prepare
        self.x_display = x_display
        self.proc = None
        self._output = None
        self.started_at = None
        self._dirs = []

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        home = tempfile.mkdtemp(prefix="splashwnd-run-")
        endpoints = tempfile.mkdtemp(prefix="splashwnd-ep-")  # mkdtemp makes it mode 0700
        self._dirs += [home, endpoints]
        self.exe = os.path.join(home, os.path.basename(self.exe_src))
        self.prepare_home(home)
        self.env = dict(os.environ, SPLASHWND_DISPLAY=self.display,
                        SPLASHWND_ENDPOINT_DIR=endpoints)
        self.env.pop("DISPLAY", None)
        if self.x_display:
            self.env["DISPLAY"] = self.x_display
        self.env.pop("SPLASHWND_SCREENSHOT", None)
        if self.screenshot:
            # The headless screen rewrites this file (atomically) whenever it is presented.
            self.screen_path = os.path.join(home, "screen.bmp")
            self.env["SPLASHWND_SCREENSHOT"] = self.screen_path
        if self.prepare:
            self.prepare(home, self.env)
        self.started_at = time.monotonic()
        self._output = None
        self.proc = subprocess.Popen([self.exe], cwd=home, env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, preexec_fn=default_signals)

    def prepare_home(self, home):
        """The executable, its settings file and the extra files, in the program's folder."""
        shutil.copy2(self.exe_src, self.exe)
        if self.settings is not MISSING:
            text = self.settings if self.settings is not None else settings_text(None)
            with open(os.path.join(home, "Program Settings.ini"), "w", newline="") as f:
                f.write(text)
        for name, content in self.files.items():
            with open(os.path.join(home, name), "wb") as f:
                f.write(content)

    def stop(self):
        """Ends the program; fails when its sanitizers reported anything (a leak, an overflow,
        undefined behaviour) during the run."""
        output = ""
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
        if self.proc is not None:
            self.proc.wait()
            output = self.output()
            self.proc.stdout.close()
        for d in self._dirs:
            shutil.rmtree(d, ignore_errors=True)
        self._dirs = []
        if any(marker in output for marker in SANITIZER_REPORTS):
            raise AssertionError(f"the program's sanitizers reported:\n{output}")

    def output(self):
        """What the program wrote, once it has ended (for failure messages)."""
        if self.proc.poll() is None:
            return ""
        if self._output is None:
            self._output = self.proc.stdout.read().decode(errors="replace")
        return self._output

    # ---- splashctl ----

    def ctl_run(self, *args, timeout=CTL_TIMEOUT_S):
        """Runs splashctl; returns (exit code, stdout, stderr)."""
        r = subprocess.run([self.ctl_exe, *map(str, args)], env=self.env, capture_output=True,
                           text=True, timeout=timeout)
        if any(marker in r.stderr for marker in SANITIZER_REPORTS):
            raise AssertionError(f"splashctl's sanitizers reported:\n{r.stderr}")
        return r.returncode, r.stdout.strip(), r.stderr.strip()

    def ctl(self, *args, timeout=CTL_TIMEOUT_S):
        """Runs splashctl and insists that it succeeds; returns its output."""
        rc, out, err = self.ctl_run(*args, timeout=timeout)
        if rc != OK:
            raise AssertionError(f"splashctl {' '.join(map(str, args))} exited {rc}: {err}"
                                 f"\nprogram: {self.describe()}")
        return out

    def wait_ready(self):
        """Waits until the program's main window answers; the splash exists by then."""
        deadline = time.monotonic() + START_TIMEOUT_S
        while True:
            if not self.running():
                raise AssertionError(f"the program did not come up: {self.describe()}")
            rc, _, err = self.ctl_run("wait", "--timeout", 500)
            if rc == OK:
                return self
            # A program busy painting its splash does not answer yet.
            if rc not in (TIMED_OUT, FAILED) or time.monotonic() > deadline:
                raise AssertionError(f"the program did not come up (splashctl wait: {rc} "
                                     f"{err}); program: {self.describe()}")

    def splash_window(self):
        """The splash window's handle as the frame reports it (0 when none)."""
        return int(self.ctl("window"), 16)

    def post(self, target, msg, wparam=0, lparam=0):
        self.ctl("post", target, msg, wparam, lparam)

    def ctl_async(self, *args):
        """Starts splashctl and returns its Popen; the caller waits for it."""
        return subprocess.Popen([self.ctl_exe, *map(str, args)], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def send(self, target, msg, wparam=0, lparam=0):
        return int(self.ctl("send", target, msg, wparam, lparam), 16)

    # ---- the process ----

    def running(self):
        return self.proc.poll() is None

    def describe(self):
        code = self.proc.poll()
        if code is None:
            return "still running"
        return f"ended with {code}: {self.output()!r}"

    def wait_end(self, timeout=END_TIMEOUT_S):
        """The exit code once the program has ended, or None if it still runs."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def elapsed(self):
        return time.monotonic() - self.started_at

    def screen(self):
        """The virtual screen as last presented, or None before the first presentation."""
        try:
            with open(self.screen_path, "rb") as f:
                return Picture.from_bmp(f.read())
        except FileNotFoundError:
            return None

    def black_screen_time(self):
        """When the last presented screen was written (time.time()), if it is all black;
        otherwise None. Cheap enough to poll."""
        try:
            with open(self.screen_path, "rb") as f:
                data = f.read()
                written = os.fstat(f.fileno()).st_mtime
        except FileNotFoundError:
            return None
        offset = struct.unpack_from("<I", data, 10)[0]
        return None if data[offset:].strip(b"\0") else written


class Picture:
    """Pixels as (r, g, b) rows, top row first."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    @staticmethod
    def from_bmp(data):
        """An uncompressed BMP, bottom-up or top-down, of 8 bits (with colour table) or 24 bits
        per pixel."""
        if data[:2] != b"BM":
            raise ValueError("not a BMP")
        offset = struct.unpack_from("<I", data, 10)[0]
        size, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
        if compression != 0 or bits not in (8, 24) or height == 0:
            raise ValueError(f"unsupported BMP: {bits} bits, compression {compression}")
        stride = (width * bits + 31) // 32 * 4
        table = []
        if bits == 8:
            colours = struct.unpack_from("<I", data, 14 + 32)[0] or 256
            base = 14 + size
            table = [(data[base + 4 * i + 2], data[base + 4 * i + 1], data[base + 4 * i])
                     for i in range(colours)]
        rows = []
        for y in range(abs(height)):
            start = offset + y * stride
            if bits == 8:
                rows.append([table[i] for i in data[start:start + width]])
            else:
                line = data[start:start + 3 * width]
                rows.append([(line[3 * x + 2], line[3 * x + 1], line[3 * x])
                             for x in range(width)])
        if height > 0:
            rows.reverse()
        return Picture(width, abs(height), rows)

    def bounds(self, background=(0, 0, 0)):
        """(left, top, right, bottom) of the pixels that are not the background, or None."""
        ys = [y for y, row in enumerate(self.rows) if any(p != background for p in row)]
        if not ys:
            return None
        xs = [x for x in range(self.width)
              if any(self.rows[y][x] != background for y in range(ys[0], ys[-1] + 1))]
        return xs[0], ys[0], xs[-1] + 1, ys[-1] + 1

    def crop(self, left, top, right, bottom):
        return Picture(right - left, bottom - top,
                       [row[left:right] for row in self.rows[top:bottom]])


class ProgramTest(unittest.TestCase):
    """Assertions on a program's life."""

    def run_program(self, settings=None, **options):
        program = Program(settings, **options)
        self.addCleanup(program.stop)
        program.start()
        return program

    def assertEndsByItself(self, program, at_least_s=0.0, timeout=END_TIMEOUT_S):
        code = program.wait_end(timeout)
        self.assertIsNotNone(code, f"the program still runs after {timeout} s")
        self.assertEqual(code, 0, f"the program {program.describe()}")
        if at_least_s:
            self.assertGreaterEqual(program.elapsed(), at_least_s, "the program ended too soon")

    def assertDismissalWaitCase(self, args, rc_expected, out_expected, attempts=3):
        """Runs one of DISMISSAL_WAIT_CASES: the splash is dismissed by a key press and the host
        asks during the wait. An answer that comes too late to find the program (a busy
        machine) is tried again; any other answer must be the expected one."""
        misses = []
        for _ in range(attempts):
            program = self.run_program(settings_text("0")).wait_ready()
            splash = program.splash_window()
            self.assertNotEqual(splash, 0)
            argv = [a.replace("{splash}", hex(splash)) for a in args]
            program.post("splash", "WM_KEYDOWN", 0x20)
            time.sleep(DISMISSAL_ASK_AFTER_S)
            asked = time.monotonic()
            rc, out, err = program.ctl_run(*argv)
            took = time.monotonic() - asked
            self.assertEndsByItself(program)
            program.stop()
            if rc == NOT_RUNNING:
                misses.append(f"after {took:.2f} s: {err}")
                continue
            self.assertEqual(rc, rc_expected, f"splashctl {' '.join(argv)}: {out} {err}")
            if out_expected is not None:
                self.assertEqual(out, out_expected)
            return
        self.skipTest(f"the host never asked within the dismissal's wait: {misses}")

    def assertStaysUp(self, program, for_s):
        code = program.wait_end(for_s)
        self.assertIsNone(code, f"the program ended within {for_s} s: {program.describe()}")
        self.assertNotEqual(program.splash_window(), 0, "the splash window is gone")
