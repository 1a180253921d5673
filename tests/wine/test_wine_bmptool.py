"""bmptool.exe under Wine: the same commands against a GDI this project did not write. Wine's
GetDIBits produces no run-length data. On the 24-bit screen a picture of 4 or 8 bits is not of
the display's depth, so --rle writes it uncompressed and says so; on a display of 8 or 16 bits
(SPLASHWND_WINE_DEPTH, the OnA16BitDisplay tests) the 8-bit picture is to be compressed, and
bmptool exits 4 saying that the display's driver makes no run-length data."""

import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

from winerun import require_wine

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))

import bmpfiles  # noqa: E402
from test_bmptool import STANDARD, picture, rle16_file  # noqa: E402


class WineTool(unittest.TestCase):
    """bmptool.exe run in a folder of its own."""

    def setUp(self):
        require_wine()
        self.exe = os.environ["BMPTOOL_EXE"]
        self.dir = tempfile.TemporaryDirectory(prefix="bmptool-wine-")
        self.addCleanup(self.dir.cleanup)

    def run_tool(self, *args):
        # Names relative to the folder, which Wine maps onto a drive. The output goes to files:
        # a Wine helper started by the tool (the desktop process) inherits its handles and may
        # outlive it, and a pipe would stay open until that helper ends.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            result = subprocess.run(["wine", self.exe, *args], cwd=self.dir.name, stdout=out,
                                    stderr=err, stdin=subprocess.DEVNULL, timeout=120)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(result.args, result.returncode,
                                               out.read().decode(errors="replace"),
                                               err.read().decode(errors="replace"))

    def write(self, name, data):
        with open(os.path.join(self.dir.name, name), "wb") as f:
            f.write(data)

    def pixels(self, name):
        with Image.open(os.path.join(self.dir.name, name)) as im:
            return list(im.convert("RGB").getdata())


class WineBmptool(WineTool):
    def test_commands(self):
        rows = picture(11, 4)
        source = [p for row in rows for p in row]
        self.write("src.bmp", bmpfiles.rgb_picture(rows))
        self.write("text.bmp", b"no picture here")
        self.write("pic.rle", rle16_file())

        info = self.run_tool("info", "src.bmp")
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertIn("biBitCount: 24", info.stdout)
        self.assertIn("reader: accepted", info.stdout)

        refused = self.run_tool("info", "text.bmp")
        self.assertEqual(refused.returncode, 3)
        self.assertIn("reader: refused: Invalid header in file.", refused.stdout)

        for bits in ("4", "8", "24", "32"):
            with self.subTest(bits=bits):
                out = self.run_tool("convert", "src.bmp", "out.bmp", "--bits", bits)
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertEqual(self.pixels("out.bmp"), source)

        rle = self.run_tool("convert", "src.bmp", "rle.bmp", "--bits", "8", "--rle")
        self.assertEqual(rle.returncode, 0, rle.stderr)
        self.assertIn("BI_RGB", rle.stdout)
        self.assertIn("not compressed", rle.stdout)
        self.assertEqual(self.pixels("rle.bmp"), source)

        converted = self.run_tool("rle16", "pic.rle", "pic.bmp")
        self.assertEqual(converted.returncode, 0, converted.stderr)
        red, dark_blue, dark_green = STANDARD[9], STANDARD[4], STANDARD[2]
        self.assertEqual(self.pixels("pic.bmp"), [red] * 3 + [dark_blue, dark_green, red])

        usage = self.run_tool("convert", "src.bmp")
        self.assertEqual(usage.returncode, 1)

    def test_out_is_replaced_whole(self):
        rows = picture(11, 4)
        self.write("src.bmp", bmpfiles.rgb_picture(rows))
        self.write("out.bmp", b"an older picture")
        for target in ("out.bmp", "src.bmp"):  # another file, and the input itself
            with self.subTest(target=target):
                result = self.run_tool("convert", "src.bmp", target, "--bits", "24")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.pixels(target), [p for row in rows for p in row])
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["out.bmp", "src.bmp"])
        os.mkdir(os.path.join(self.dir.name, "folder"))
        refused = self.run_tool("convert", "src.bmp", "folder")
        self.assertEqual(refused.returncode, 2)
        self.assertIn("not a regular file", refused.stderr)


class OnA16BitDisplay(WineTool):
    def setUp(self):
        super().setUp()
        self.write("src.bmp", bmpfiles.rgb_picture(picture(11, 4)))
        if "display: 16 bits per pixel" not in self.run_tool("info", "src.bmp").stdout:
            self.skipTest("needs a 16-bit screen (SPLASHWND_WINE_DEPTH=16)")

    def test_run_length_that_the_driver_cannot_make_is_said_so(self):
        result = self.run_tool("convert", "src.bmp", "rle.bmp", "--bits", "8", "--rle")
        self.assertEqual(result.returncode, 4)
        self.assertIn("makes no run-length data at 8 bits per pixel", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "rle.bmp")))
        plain = self.run_tool("convert", "src.bmp", "plain.bmp", "--bits", "8")
        self.assertEqual(plain.returncode, 0, plain.stderr)


if __name__ == "__main__":
    unittest.main()
