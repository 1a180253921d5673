"""The example host drives the real program end to end on the headless screen."""

import os
import shutil
import tempfile
import unittest

import hostexample
import splashrun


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

    def test_reports_a_program_that_cannot_be_started(self):
        code, lines, _ = hostexample.run_host(
            [self.folder.host, "10", os.path.join(self.folder.path, "missing")], self.env,
            self.folder.path)
        self.assertEqual(code, 1)
        self.assertEqual(lines, ["the program could not be started"])


if __name__ == "__main__":
    unittest.main()
