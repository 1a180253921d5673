"""How long the program lives, by its "SplashWndTime" setting."""

import os
import unittest

from splashrun import DISMISS_WAIT_S, MISSING, ProgramTest, settings_text

# The profile reader keeps 15 characters of the value; _wtoi skips leading blanks, takes a
# sign, and stops at the first non-digit.
TIMED = [
    # (case, settings, least time until the program ends by itself in ms: timer)
    ("key absent: 500", settings_text(None), 500),
    ("settings file missing: 500", MISSING, 500),
    ("empty settings file: 500", "", 500),
    ("explicit 500", settings_text("500"), 500),
    ("blank before, letter after", settings_text(" 250x"), 250),
    ("plus sign", settings_text("+300"), 300),
    ("cut to 15 characters: 250", settings_text("000000000000250999999"), 250),
]

UNTIMED = [
    ("zero", "0"),
    ("negative", "-5"),
    ("letters only", "abc"),
    ("empty value", ""),
    ("cut to 15 zeros, not 900", "000000000000000900"),
    ("cut to 15 zeros, not 12345", "00000000000000012345"),
]


class Timer(ProgramTest):
    def test_ends_by_itself_after_timer_and_dismissal_wait(self):
        for case, settings, timer_ms in TIMED:
            with self.subTest(case):
                program = self.run_program(settings)
                self.assertEndsByItself(program, at_least_s=timer_ms / 1000 + DISMISS_WAIT_S - 0.1)
                program.stop()


class NoTimer(ProgramTest):
    def test_stays_until_the_host_closes_it(self):
        for case, value in UNTIMED:
            with self.subTest(case):
                program = self.run_program(settings_text(value))
                program.wait_ready()
                self.assertStaysUp(program, 2.0)
                program.ctl("close")
                self.assertEndsByItself(program)
                program.stop()


SETTINGS = "Program Settings.ini"
# The size limit of a settings file that is read (kernel/profile_file.h).
MAX_SETTINGS_BYTES = 4 << 20


def fifo(home):
    os.mkfifo(os.path.join(home, SETTINGS))


def link_to_zero(home):
    os.symlink("/dev/zero", os.path.join(home, SETTINGS))


def device(home):
    if os.geteuid() != 0:
        raise unittest.SkipTest("needs root to make a device node")
    os.mknod(os.path.join(home, SETTINGS), 0o20666, os.makedev(1, 5))  # as /dev/zero


def oversized(home):
    # Without the limit, its "0" would keep the splash up until the host closes it.
    text = settings_text("0").encode()
    with open(os.path.join(home, SETTINGS), "wb") as f:
        f.write(text + b";" * (MAX_SETTINGS_BYTES + 1 - len(text)))


class SettingsFiles(ProgramTest):
    def test_unreadable_settings_files_give_the_defaults(self):
        for case, prepare in [("FIFO", fifo), ("symbolic link to /dev/zero", link_to_zero),
                              ("device node", device), ("over the size limit", oversized)]:
            with self.subTest(case):
                program = self.run_program(MISSING, prepare=lambda home, env: prepare(home))
                self.assertEndsByItself(program, at_least_s=0.5 + DISMISS_WAIT_S - 0.1,
                                        timeout=5.0)
                program.stop()


if __name__ == "__main__":
    unittest.main()
