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

def expected_steps(load_ms=LOAD_MS):
    return [
        "find: done",
        "keep: done",
        "splash window: done",
        f"loading for {load_ms} ms",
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


def check_report(test, code, lines, stderr, load_ms=LOAD_MS):
    test.assertTrue(lines and lines[0].startswith("started "), f"{lines}\n{stderr}")
    test.assertEqual(lines[1:], expected_steps(load_ms), stderr)
    test.assertEqual(code, 0)


def check_two_hosts(test, program, wrap, env):
    """Two hosts side by side, each starting its own program from its own folder: one loads
    briefly and closes its splash while the other still loads. Each must close only the
    program it started, so both see their own splash kept to the end of loading."""
    host = example_executable()
    folders = [ExampleFolder(program, host) for _ in range(2)]
    for folder in folders:
        test.addCleanup(folder.remove)
    loads = [LOAD_MS // 4, LOAD_MS]
    hosts = [subprocess.Popen(wrap + [folder.host, str(load)], env=env, cwd=folder.path,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
             for folder, load in zip(folders, loads)]
    try:
        outcomes = [h.communicate(timeout=RUN_TIMEOUT_S) for h in hosts]
    finally:
        for h in hosts:
            if h.poll() is None:
                h.kill()
                h.communicate()
    for h, (out, err), load in zip(hosts, outcomes, loads):
        with test.subTest(load_ms=load):
            lines = [line.strip().removeprefix("host: ") for line in out.splitlines()]
            check_report(test, h.returncode, lines, err, load)
