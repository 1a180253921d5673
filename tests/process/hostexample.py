"""Runs the example host (examples/host.c) beside a copy of the program, and checks what it
reports. Shared by the POSIX process tests and the Windows tests under Wine."""

import os
import shutil
import subprocess
import tempfile
import unittest

import splashrun
from splashrun import settings_text

# The program's own display time is far shorter than the host's loading, so the splash is
# still up after loading only because the host kept it.
DISPLAY_MS = 1000
LOAD_MS = 2500
RUN_TIMEOUT_S = 90

EXPECTED_STEPS = [
    "find: done",
    "keep: done",
    "splash window: done",
    f"loading for {LOAD_MS} ms",
    "splash window after loading: done",
    "splash shown after loading",
    "close: done",
    "wait gone: done",
    "program ended with 0",
]


def example_executable():
    host = os.environ.get("SPLASHWND_HOST_EXAMPLE")
    if not host or not os.path.exists(host):
        splashrun.unavailable("SPLASHWND_HOST_EXAMPLE names the built example host")
    return host


class ExampleFolder:
    """A folder holding the host, the program and its settings, as a product ships them."""

    def __init__(self, program, host):
        self.path = tempfile.mkdtemp(prefix="splashwnd-host-example-")
        for exe in (program, host):
            shutil.copy2(exe, self.path)
        self.host = os.path.join(self.path, os.path.basename(host))
        with open(os.path.join(self.path, "Program Settings.ini"), "w", newline="") as f:
            f.write(settings_text(str(DISPLAY_MS)))

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def run_host(command, env, cwd):
    """Runs the host; returns (exit code, its report's lines without the "host: " prefix)."""
    r = subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True,
                       stdin=subprocess.DEVNULL, timeout=RUN_TIMEOUT_S)
    lines = [line.strip().removeprefix("host: ") for line in r.stdout.splitlines()]
    return r.returncode, lines, r.stderr


def check_report(test, code, lines, stderr):
    test.assertTrue(lines and lines[0].startswith("started "), f"{lines}\n{stderr}")
    test.assertEqual(lines[1:], EXPECTED_STEPS, stderr)
    test.assertEqual(code, 0)
