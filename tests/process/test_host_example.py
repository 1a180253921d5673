"""The example host drives the real program end to end, on the headless screen and on X11."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import hostexample
import splashrun
import xserver


class ExampleHost(unittest.TestCase):
    def setUp(self):
        self.program, _ = splashrun.executables()
        self.folder = hostexample.ExampleFolder(self.program, hostexample.example_executable())
        self.addCleanup(self.folder.remove)
        endpoints = tempfile.mkdtemp(prefix="splashwnd-ep-")
        self.addCleanup(shutil.rmtree, endpoints, True)
        self.env = dict(os.environ, SPLASHWND_DISPLAY="headless", SPLASHWND_ENDPOINT_DIR=endpoints)
        self.env.pop("DISPLAY", None)

    def test_starts_keeps_closes_and_reaps_the_program(self):
        code, lines, err = hostexample.run_host(
            [self.folder.host, str(hostexample.LOAD_MS)], self.env, self.folder.path)
        hostexample.check_report(self, code, lines, err)
        self.assertEqual(lines[0].split(" (")[0],
                         "started " + os.path.join(self.folder.path, "splashwnd"))

    def test_two_hosts_each_close_only_the_program_they_started(self):
        hostexample.check_two_hosts(self, self.program, [], self.env)

    def test_reports_a_program_that_cannot_be_started(self):
        code, lines, _ = hostexample.run_host(
            [self.folder.host, "10", os.path.join(self.folder.path, "missing")], self.env,
            self.folder.path)
        self.assertEqual(code, 1)
        self.assertEqual(lines, ["the program could not be started"])


class ExampleHostOnX(unittest.TestCase):
    """The same run on a private X server: the program must take X (SPLASHWND_DISPLAY=x11
    fails rather than falling back), and its splash is on the screen while the host keeps it."""

    def test_starts_keeps_closes_and_reaps_the_program(self):
        program, _ = splashrun.executables()
        folder = hostexample.ExampleFolder(program, hostexample.example_executable())
        self.addCleanup(folder.remove)
        endpoints = tempfile.mkdtemp(prefix="splashwnd-ep-")
        self.addCleanup(shutil.rmtree, endpoints, True)
        with xserver.XServer() as x:
            env = dict(x.env(), SPLASHWND_DISPLAY="x11", SPLASHWND_ENDPOINT_DIR=endpoints)
            host = subprocess.Popen([folder.host, str(hostexample.LOAD_MS)], env=env,
                                    cwd=folder.path, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                # Past the program's own display time, the kept splash is still shown.
                time.sleep(hostexample.DISPLAY_MS / 1000 + 0.5)
                shown = x.splash_windows()
                out, err = host.communicate(timeout=hostexample.RUN_TIMEOUT_S)
            finally:
                if host.poll() is None:
                    host.kill()
                    host.communicate()
            self.assertEqual(len(shown), 1, err)
            lines = [line.strip().removeprefix("host: ") for line in out.splitlines()]
            hostexample.check_report(self, host.returncode, lines, err)
            self.assertEqual(x.splash_windows(), [])


if __name__ == "__main__":
    unittest.main()
