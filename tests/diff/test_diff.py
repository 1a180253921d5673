"""Differential checks: the probe built for the POSIX layer (on its headless 32-bpp screen) and
for Windows (under Wine, on the Xvfb screen) runs the same cases; every line must agree, except
the deliberate differences listed in DELIBERATE, which must still differ so the list stays
true, and whose POSIX output must stay as posix_expected.txt pins it.

The Windows probe comes from SPLASHWND_WINE_PROBE (ctest sets it). The POSIX probe comes from
SPLASHWND_POSIX_PROBE, else from the POSIX build that holds SPLASHWND_POSIX_EXE, else from
build/test; a missing probe fails the test. BothImplementations runs inside
scripts/wine-env.sh; PosixPinned needs only the POSIX probe. After changing a listed
difference on purpose, run PosixPinned with SPLASHWND_DIFF_UPDATE=1 to write the new pins.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("SPLASHWND_SOURCE_DIR", os.path.join(HERE, "..", ".."))
PROBE_TIMEOUT_S = 120

# (case set, case) -> why the two differ on purpose. Ours follows Win32's documentation or
# Windows where Wine does not, or keeps what was decoded where Wine drops it. The POSIX output
# of each is pinned in EXPECTED_FILE.
DELIBERATE = {
    # Run-length data that stops without an end-of-line, end-of-bitmap or delta escape: ours
    # keeps every pixel decoded before the data ran out; Wine drops the unfinished line.
    ("dib", "rle8_ends_early"): "truncated run-length data keeps its decoded pixels",
    ("dib", "rle8_second_line_unclosed"): "truncated run-length data keeps its decoded pixels",
    ("dib", "rle8_absolute_missing_pad"): "truncated run-length data keeps its decoded pixels",
    ("dib", "rle4_ends_early"): "truncated run-length data keeps its decoded pixels",
    ("dib", "rle8_absolute_pad_size22"): "truncated run-length data keeps its decoded pixels",
    ("dib", "rle8_size4"): "truncated run-length data keeps its decoded pixels",
    ("dib", "rle4_size3"): "truncated run-length data keeps its decoded pixels",
    # A key list cut to two characters is documented as two terminators and nSize - 2; Wine
    # returns the default instead.
    ("profile", "short_keys_2"): "a list cut to nothing is two terminators, not the default",
    # Names are documented as case-independent; ours folds letters beyond ASCII too, Wine only
    # ASCII.
    ("profile", "utf16_section_case"): "section names fold case beyond ASCII",
    ("profile", "utf16_key_case"): "key names fold case beyond ASCII",
    # The keys of a missing section, of a missing file, or of the empty section name (which
    # names no section): not documented. Ours gives the empty list, as for a section without
    # keys; Wine gives the default.
    ("profile", "keys_missing_section"): "a missing section's key list is empty",
    ("profile", "empty_section_keys"): "a missing section's key list is empty",
    ("profile", "missing_file_keys"): "a missing section's key list is empty",
    ("profile", "empty_name_keys"): "a missing section's key list is empty",
    # Lines before the first section header belong to no section in ours (their place is not
    # documented); Wine files them under the section named "".
    ("profile", "before_any_section"): "keys before the first header belong to no section",
    # A quoted value: Wine writes a second terminator where the closing quote was. The
    # documentation gives the value and one terminator; ours leaves the rest of the buffer.
    ("profile", "default_quoted"): "nothing is written after a value's terminator",
    ("profile", "dq"): "nothing is written after a value's terminator",
    ("profile", "sq"): "nothing is written after a value's terminator",
    ("profile", "dqspace"): "nothing is written after a value's terminator",
    ("profile", "crlf_picture"): "nothing is written after a value's terminator",
    ("profile", "utf16_quoted"): "nothing is written after a value's terminator",
    # A one-pixel-wide destination from a span that starts left of a one-pixel-wide bitmap:
    # the span's kept column lies outside the bitmap, so ours leaves the pixel alone and
    # succeeds, as for every such span. Wine copies the bitmap's pixel for a span one pixel
    # past the edge, and fails the call for spans further out.
    ("stretch", "past_left_1_1_1"): "a kept column outside the bitmap is not copied",
    ("stretch", "past_left_1_2_1"): "a kept column outside the bitmap is not copied",
    ("stretch", "past_left_1_3_1"): "a kept column outside the bitmap is not copied",
}

# The POSIX probe's line for each deliberate difference, as "set case fields".
EXPECTED_FILE = os.path.join(HERE, "posix_expected.txt")


def load_expected():
    expected = {}
    with open(EXPECTED_FILE, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                case_set, name, rest = (line.rstrip("\n").split(" ", 2) + [""])[:3]
                expected[(case_set, name)] = rest
    return expected


def posix_probe():
    path = os.environ.get("SPLASHWND_POSIX_PROBE")
    if not path:
        exe = os.environ.get("SPLASHWND_POSIX_EXE")
        build = os.path.dirname(exe) if exe else os.path.join(SOURCE, "build", "test")
        path = os.path.join(build, "tests", "diff", "diffprobe")
    return path if os.access(path, os.X_OK) else None


def parse(output):
    """name -> the rest of its line, in order; a repeated name is an error."""
    results = {}
    for line in output.splitlines():
        if not line.strip():
            continue
        name, _, rest = line.strip().partition(" ")
        if name in results:
            raise ValueError(f"case {name} printed twice")
        results[name] = rest
    return results


class Probes:
    def __init__(self, test):
        self.test = test
        self.posix = posix_probe()
        self.wine = os.environ.get("SPLASHWND_WINE_PROBE")

    def run_posix(self, *args):
        endpoints = self._tempdir("splashwnd-diff-ep-")
        env = dict(os.environ, SPLASHWND_DISPLAY="headless:1024x768x32",
                   SPLASHWND_ENDPOINT_DIR=endpoints)
        env.pop("DISPLAY", None)
        return self._run([self.posix, *args], env)

    def run_wine(self, *args):
        return self._run(["wine", self.wine, *args], dict(os.environ))

    def temp_dir_arguments(self):
        """A fresh folder for each probe, as (POSIX argument, Windows argument)."""
        posix_dir = self._tempdir("splashwnd-diff-posix-")
        wine_dir = self._tempdir("splashwnd-diff-wine-")
        # Wine's drive Z: is the root of the POSIX file system.
        return posix_dir + "/", "Z:" + wine_dir.replace("/", "\\") + "\\"

    def _tempdir(self, prefix):
        path = tempfile.mkdtemp(prefix=prefix)
        self.test.addCleanup(shutil.rmtree, path, True)
        return path

    def _run(self, command, env):
        r = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, timeout=PROBE_TIMEOUT_S)
        self.test.assertEqual(r.returncode, 0, f"{command[:2]} failed: {r.stderr.strip()}")
        return parse(r.stdout)


def run_sets(probes):
    """Every case set on the POSIX probe: (set, case) -> its fields."""
    posix_dir, _ = probes.temp_dir_arguments()
    results = {}
    for case_set, args in (("dib", ()), ("stretch", ()), ("profile", (posix_dir,))):
        for name, rest in probes.run_posix(case_set, *args).items():
            results[(case_set, name)] = rest
    return results


class PosixPinned(unittest.TestCase):
    """The listed differences hold the POSIX output pinned for them, so that a change inside
    one fails although it still differs from Wine. Needs only the POSIX probe."""

    def test_listed_differences_keep_their_output(self):
        probes = Probes(self)
        if not probes.posix:
            self.fail("no POSIX probe: build the POSIX tests first (SPLASHWND_POSIX_PROBE, "
                      "SPLASHWND_POSIX_EXE, build/test)")
        results = run_sets(probes)
        if os.environ.get("SPLASHWND_DIFF_UPDATE"):
            with open(EXPECTED_FILE, "w", encoding="utf-8") as f:
                for key in sorted(DELIBERATE):
                    f.write(f"{key[0]} {key[1]} {results.get(key, '')}\n")
        expected = load_expected()
        self.assertEqual(sorted(expected), sorted(DELIBERATE),
                         f"{EXPECTED_FILE} and the list of differences name other cases")
        changed = [f"{s} {n}\n  now:    {results.get((s, n))}\n  pinned: {fields}"
                   for (s, n), fields in sorted(expected.items()) if results.get((s, n)) != fields]
        self.assertEqual(changed, [], "the POSIX output of listed differences changed")


class BothImplementations(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("SPLASHWND_WINE_ENV"):
            self.skipTest("run through scripts/wine-env.sh (a Wine prefix and Xvfb)")
        self.probes = Probes(self)
        if not self.probes.wine or not os.path.exists(self.probes.wine):
            self.fail("SPLASHWND_WINE_PROBE names no Windows probe")
        if not self.probes.posix:
            self.fail("no POSIX probe: build the POSIX tests first (scripts/test.sh), or name "
                      "one with SPLASHWND_POSIX_PROBE or SPLASHWND_POSIX_EXE")

    def compare(self, case_set, posix, wine):
        self.assertEqual(list(posix), list(wine), f"{case_set}: the probes ran other cases")
        unexpected, vanished = [], []
        for name, ours in posix.items():
            theirs = wine[name]
            if (case_set, name) in DELIBERATE:
                if ours == theirs:
                    vanished.append(name)
            elif ours != theirs:
                unexpected.append(f"{name}\n  posix: {ours}\n  wine:  {theirs}")
        for (known_set, name) in DELIBERATE:
            if known_set == case_set and name not in posix:
                vanished.append(name)
        self.assertEqual(unexpected, [], f"{case_set}: POSIX and Wine differ")
        self.assertEqual(vanished, [], f"{case_set}: listed as deliberate but no longer differ")

    def test_dib_read_back(self):
        posix = self.probes.run_posix("dib")
        wine = self.probes.run_wine("dib")
        # Both screens give 32-bpp device bitmaps, so read-backs are exact on both.
        self.assertEqual(posix.get("device_bitmap"), "bpp=32")
        self.assertEqual(wine.get("device_bitmap"), "bpp=32")
        self.compare("dib", posix, wine)

    def test_stretch_coloroncolor(self):
        self.compare("stretch", self.probes.run_posix("stretch"), self.probes.run_wine("stretch"))

    def test_private_profile_strings(self):
        posix_dir, wine_dir = self.probes.temp_dir_arguments()
        self.compare("profile", self.probes.run_posix("profile", posix_dir),
                     self.probes.run_wine("profile", wine_dir))


if __name__ == "__main__":
    unittest.main()
