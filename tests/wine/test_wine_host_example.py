"""The example host as host.exe starts SplashWnd.exe under Wine and drives it end to end."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))

import hostexample  # noqa: E402
import splashrun  # noqa: E402
from winerun import require_wine  # noqa: E402


class WineExampleHost(unittest.TestCase):
    def test_starts_keeps_closes_and_reaps_the_program(self):
        require_wine()
        program, _ = splashrun.executables()
        folder = hostexample.ExampleFolder(program, hostexample.example_executable())
        self.addCleanup(folder.remove)
        code, lines, err = hostexample.run_host(
            ["wine", folder.host, str(hostexample.LOAD_MS)], dict(os.environ), folder.path)
        hostexample.check_report(self, code, lines, err)
        self.assertTrue(lines[0].lower().startswith("started ") and
                        lines[0].lower().split(" (")[0].endswith("\\splashwnd.exe"), lines[0])

    def test_two_hosts_each_close_only_the_program_they_started(self):
        require_wine()
        program, _ = splashrun.executables()
        hostexample.check_two_hosts(self, program, ["wine"], dict(os.environ))


if __name__ == "__main__":
    unittest.main()
