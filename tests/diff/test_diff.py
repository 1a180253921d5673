"""Differential checks: the probe built for the POSIX layer (on its headless 32-bpp screen) and
for Windows (under Wine, on the Xvfb screen) runs the same cases; every line must agree, except
the deliberate differences listed in DELIBERATE, which must still differ so the list stays
true.

The Windows probe comes from SPLASHWND_WINE_PROBE (ctest sets it). The POSIX probe comes from
SPLASHWND_POSIX_PROBE, else from the POSIX build that holds SPLASHWND_POSIX_EXE, else from
build/test. Run inside scripts/wine-env.sh.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("SPLASHWND_SOURCE_DIR", os.path.join(HERE, "..", ".."))
PROBE_TIMEOUT_S = 120

# (case set, case) -> why the two differ on purpose. Ours follows Win32's documentation where
# Wine does not, or keeps what was decoded where Wine drops it.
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
    # The fourth byte of a 32-bpp BI_RGB pixel is documented as unused; ours stores colour only
    # and reads it back as 0, as RGBQUAD's reserved byte must be. Wine keeps the byte.
    ("dib", "rgb32_w3_bu_h40_reserved_ff"): "the unused byte of 32-bpp pixels reads back as 0",
    # A list that fits the buffer exactly: the documented result is the count copied without
    # the final terminator (nSize - 1); nSize - 2 means "cut". Wine reports nSize - 2.
    ("profile", "short_keys_exact"): "an exactly fitting list is not reported as cut",
    ("profile", "short_sections_exact"): "an exactly fitting list is not reported as cut",
    # A key list cut to two characters is documented as two terminators and nSize - 2; Wine
    # returns the default instead.
    ("profile", "short_keys_2"): "a list cut to nothing is two terminators, not the default",
    # Names are documented as case-independent; ours folds letters beyond ASCII too, Wine only
    # ASCII.
    ("profile", "utf16_section_case"): "section names fold case beyond ASCII",
    ("profile", "utf16_key_case"): "key names fold case beyond ASCII",
    # An empty list still ends in the documented second terminator; Wine writes one.
    ("profile", "empty_file_sections"): "an empty list is two terminators",
    # The keys of a missing section: not documented. Ours gives the empty list, as for a
    # section without keys; Wine gives the default.
    ("profile", "keys_missing_section"): "a missing section's key list is empty",
    # Lines before the first section header belong to no section in ours (their place is not
    # documented); Wine files them under the section named "".
    ("profile", "before_any_section"): "keys before the first header belong to no section",
}

# StretchBlt from a mirrored source (negative source width) into a 1-pixel-wide destination:
# which pixel survives is not documented. Ours mirrors the source first and then applies the
# 1-wide rule (drop the last column, keep the last of the rest), so it shows column 1; Wine
# shows column 0.
DELIBERATE.update({("stretch", f"mirror_src_sweep_x_{n}_1"): "1-wide copy of a mirrored source"
                   for n in range(2, 7)})
# A mirrored source span that runs past the bitmap's edge: ours cuts the span to the bitmap
# and scales the destination with it, exactly as for an unmirrored span (where Wine does the
# same); Wine maps a mirrored span over its full width instead. Not documented either way.
DELIBERATE.update({("stretch", name): "mirrored source span cut to the bitmap"
                   for name in ["mirror_shrink_src_x"] +
                   [f"mirror_src_past_x_{size}" for size in (
                       "2_1", "3_1", "3_2", "3_5", "4_1", "4_2", "4_5", "5_1", "5_3", "5_4",
                       "6_1", "6_2", "6_3", "6_4")]})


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


class BothImplementations(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("SPLASHWND_WINE_ENV"):
            self.skipTest("run through scripts/wine-env.sh (a Wine prefix and Xvfb)")
        self.probes = Probes(self)
        if not self.probes.wine or not os.path.exists(self.probes.wine):
            self.fail("SPLASHWND_WINE_PROBE names no Windows probe")
        if not self.probes.posix:
            if os.environ.get("CI"):
                self.fail("no POSIX probe: build the POSIX tests first (scripts/test.sh)")
            self.skipTest("no POSIX probe (SPLASHWND_POSIX_PROBE, SPLASHWND_POSIX_EXE, "
                          "build/test)")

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
