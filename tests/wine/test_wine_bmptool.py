"""bmptool.exe under Wine: the same commands against a GDI this project did not write. Wine's
GetDIBits produces no run-length data, so --rle writes uncompressed files there and says so."""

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


class WineBmptool(unittest.TestCase):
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


if __name__ == "__main__":
    unittest.main()
