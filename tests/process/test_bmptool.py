"""bmptool as a process: its commands with their output and exit codes, bad input included,
and the files it writes decoded alike by its own reader, by Pillow and by ImageMagick."""

import os
import random
import resource
import signal
import struct
import subprocess
import tempfile
import unittest

from PIL import Image

import bmpfiles

BMPTOOL = os.environ["BMPTOOL_EXE"]

DEPTH_MESSAGE = ("The BMP was compressed in a 256 color system, and this system supports only "
                 "16 colors. Change Windows Setup or save the file in the original system "
                 "without compression.")

# The 16 standard colours: every depth from 4 bits up shows them exactly.
STANDARD = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
            (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
            (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def run(args, depth=32, file_size_limit=None):
    """bmptool with args; with file_size_limit, no file it writes grows past that many bytes
    (a write beyond fails as on a full disk)."""
    env = dict(os.environ, SPLASHWND_DISPLAY="headless:64x48x%d" % depth)

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    return subprocess.run([BMPTOOL] + args, env=env, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=60,
                          preexec_fn=limit if file_size_limit is not None else None)


def picture(width, height, seed=7):
    """Rows of runs, stray pixels and noise in the standard colours, top row first."""
    rnd = random.Random(seed)
    rows = []
    for y in range(height):
        if y % 3 == 0:
            rows.append([STANDARD[(x // 5 + y) % 16] for x in range(width)])
        elif y % 3 == 1:
            rows.append([rnd.choice(STANDARD) for _ in range(width)])
        else:
            rows.append([STANDARD[9 + x % 2] if x % 4 else STANDARD[3] for x in range(width)])
    return rows


def rle16_file():
    """The 3 x 2 worked example: a run of three 12s, then a literal of 1 and 2."""
    return (struct.pack("<iii", 3, 2, 0) + struct.pack("<i", 3) + bytes((0x83, 0x0C, 0x00)) +
            struct.pack("<i", 3) + bytes((0x02, 0x01, 0x02)))


def pillow_pixels(path):
    with Image.open(path) as im:
        return list(im.convert("RGB").getdata())


def magick_pixels(path):
    out = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True, timeout=60).stdout
    return [tuple(out[i:i + 3]) for i in range(0, len(out), 3)]


class BmptoolCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name, data=None):
        path = os.path.join(self.dir.name, name)
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
        return path


class Commands(BmptoolCase):
    def test_commands(self):
        src = self.path("src.bmp", bmpfiles.rgb_picture(picture(7, 5)))
        pal16 = self.path("pal16.bmp", bmpfiles.palette_picture(
            [[1, 2, 3], [4, 5, 6]], STANDARD, clr_used=16))
        rle8 = self.path("rle8.bmp", bmpfiles.bmp_file(
            4, 1, 8, bytes((4, 1, 0, 1)), STANDARD, compression=1))
        text = self.path("text.bmp", b"not a picture at all, just words")
        empty = self.path("empty.bmp", b"")
        rle16 = self.path("pic.rle", rle16_file())
        cut = self.path("cut.rle", rle16_file()[:-1])
        out = self.path("out.bmp")
        missing = self.path("missing.bmp")
        nowhere = os.path.join(self.dir.name, "no-such-folder", "out.bmp")
        # args, display depth, exit code, texts on stdout, texts on stderr, OUT left behind
        cases = [
            (["--help"], 32, 0, ["usage: bmptool", "exit status"], [], False),
            ([], 32, 1, [], ["no command given", "usage: bmptool"], False),
            (["frobnicate"], 32, 1, [], ["unknown command 'frobnicate'"], False),
            (["info"], 32, 1, [], ["'info' takes one file"], False),
            (["info", src], 32, 0, ["biWidth: 7", "biHeight: 5", "biBitCount: 24",
                                    "biCompression: 0 (BI_RGB)", "colours: 0",
                                    "display: 32 bits per pixel", "reader: accepted"], [],
             False),
            (["info", pal16], 32, 0, ["biBitCount: 8", "biClrUsed: 16", "colours: 16"], [],
             False),
            (["info", rle8], 8, 0, ["biCompression: 1 (BI_RLE8)", "reader: accepted"], [],
             False),
            (["info", rle8], 4, 3, ["reader: refused: " + DEPTH_MESSAGE], [], False),
            (["info", text], 32, 3, ["reader: refused: Invalid header in file."], [], False),
            (["info", empty], 32, 3, ["file header: too short",
                                      "reader: refused: File do not contain bitmap header."],
             [], False),
            (["info", missing], 32, 2, [], ["missing.bmp: cannot open the file"], False),
            (["convert", src], 32, 1, [], ["usage: convert IN OUT"], False),
            (["convert", src, out, "--bits", "7"], 32, 1, [], ["--bits wants"], False),
            (["convert", src, out, "--bits"], 32, 1, [], ["--bits wants"], False),
            (["convert", missing, out], 32, 2, [], ["cannot open the file"], False),
            (["convert", text, out], 32, 3, [], ["text.bmp: Invalid header in file."], False),
            (["convert", rle8, out], 4, 3, [], [DEPTH_MESSAGE], False),
            (["convert", src, nowhere], 32, 2, [], ["cannot create the file"], False),
            (["convert", src, out], 32, 0, ["out.bmp: 7 x 5, 24 bits per pixel, BI_RGB"], [],
             True),
            (["convert", src, out, "--bits", "8", "--rle"], 32, 0,
             ["8 bits per pixel, BI_RGB", "not compressed", "(this one has 32)"], [], True),
            (["convert", src, out, "--bits", "8", "--rle"], 8, 0, ["8 bits per pixel, BI_RLE8"],
             [], True),
            (["convert", src, out, "--rle", "--bits", "4"], 4, 0, ["4 bits per pixel, BI_RLE4"],
             [], True),
            (["rle16", rle16, out], 32, 0, ["out.bmp: 3 x 2, 4 bits per pixel, BI_RGB"], [],
             True),
            (["rle16", cut, out], 32, 3, [], ["not a whole 16-colour run-length file"], False),
            (["rle16", rle16], 32, 1, [], ["usage: rle16 IN OUT"], False),
        ]
        for args, depth, code, stdout, stderr, written in cases:
            with self.subTest(args=args, depth=depth):
                if os.path.exists(out):
                    os.remove(out)
                result = run(args, depth)
                self.assertEqual(result.returncode, code, result.stderr)
                for text_out in stdout:
                    self.assertIn(text_out, result.stdout)
                for text_err in stderr:
                    self.assertIn(text_err, result.stderr)
                self.assertEqual(os.path.exists(out), written)

    def test_rle16_pixels(self):
        out = self.path("out.bmp")
        self.assertEqual(run(["rle16", self.path("pic.rle", rle16_file()), out]).returncode, 0)
        red, dark_red, dark_green = (255, 0, 0), (128, 0, 0), (0, 128, 0)
        # Index 1 is dark blue and 2 dark green; 12 is red.
        expected = [red, red, red, (0, 0, 128), dark_green, red]
        self.assertNotIn(dark_red, expected)
        self.assertEqual(pillow_pixels(out), expected)
        self.assertEqual(magick_pixels(out), expected)


class Output(BmptoolCase):
    """OUT is replaced whole or left as it was; nothing but a regular file or a new name is
    written, and only regular files are read."""

    NOT_REGULAR = "not a regular file"

    def setUp(self):
        super().setUp()
        self.rows = picture(40, 30)
        self.src = self.path("src.bmp", bmpfiles.rgb_picture(self.rows))  # 3,654 bytes

    def contents(self):
        """Every name in the folder, with what it holds or where it leads."""
        found = {}
        for name in os.listdir(self.dir.name):
            path = os.path.join(self.dir.name, name)
            if os.path.islink(path):
                found[name] = ("link", os.readlink(path))
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    found[name] = f.read()
            else:
                found[name] = "not a file"
        return found

    def test_a_failed_write_leaves_out_and_nothing_else(self):
        out = self.path("out.bmp", b"an older picture")
        for target in (out, self.src):  # onto another file, and onto the input itself
            with self.subTest(target=os.path.basename(target)):
                before = self.contents()
                result = run(["convert", self.src, target, "--bits", "24"],
                             file_size_limit=1000)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("cannot write the file", result.stderr)
                self.assertEqual(self.contents(), before)

    def test_out_is_replaced_whole(self):
        self.path("out.bmp", b"an older picture")
        for target in ("out.bmp", "src.bmp"):
            with self.subTest(target=target):
                result = run(["convert", self.src, self.path(target), "--bits", "24"])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(pillow_pixels(self.path(target)),
                                 [p for row in self.rows for p in row])
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["out.bmp", "src.bmp"])

    def test_what_is_not_a_regular_file_is_neither_written_nor_removed(self):
        target = self.path("target.bmp", b"the link's target")
        os.mkdir(self.path("folder"))
        os.mkfifo(self.path("fifo"))
        os.symlink(target, self.path("to-target"))
        os.symlink("/dev/full", self.path("to-full"))
        os.symlink(self.path("nowhere"), self.path("dangling"))
        for name in ("folder", "fifo", "to-target", "to-full", "dangling"):
            for command in (["convert", self.src], ["rle16", self.path("r", rle16_file())]):
                with self.subTest(out=name, command=command[0]):
                    before = self.contents()
                    result = run(command + [self.path(name)])
                    self.assertEqual(result.returncode, 2, result.stderr)
                    self.assertIn(self.NOT_REGULAR, result.stderr)
                    self.assertEqual(self.contents(), before)

    def test_only_regular_files_are_read(self):
        os.mkfifo(self.path("fifo"))
        out = self.path("out.bmp")
        for args in (["info", self.path("fifo")], ["convert", self.path("fifo"), out],
                     ["rle16", self.path("fifo"), out], ["info", "/dev/null"]):
            with self.subTest(args=args):
                result = run(args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(self.NOT_REGULAR, result.stderr)
                self.assertFalse(os.path.exists(out))


class Decoders(BmptoolCase):
    """Files the writer makes, decoded by the tool's own reader (through a 24-bit copy), by
    Pillow and by ImageMagick: all alike, and equal to the source where the depth holds it."""

    def assertAlike(self, pixels, expected, decoder, slack):
        """Equal, or with slack: channels within that much (decoders widen 5-bit channels to 8
        bits each in their own way)."""
        if not slack:
            self.assertEqual(pixels, expected, decoder)
            return
        self.assertEqual(len(pixels), len(expected), decoder)
        for got, want in zip(pixels, expected):
            self.assertTrue(all(abs(a - b) <= slack for a, b in zip(got, want)),
                            "%s: %s against %s" % (decoder, got, want))

    def check(self, width, height, bits, rle, depth, exact):
        rows = picture(width, height, seed=width * 31 + bits)
        source = [p for row in rows for p in row]
        src = self.path("src.bmp", bmpfiles.rgb_picture(rows))
        written = self.path("written.bmp")
        ours = self.path("ours.bmp")
        args = ["convert", src, written, "--bits", str(bits)] + (["--rle"] if rle else [])
        result = run(args, depth)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("BI_RLE" if rle else "BI_RGB", result.stdout)
        self.assertEqual(run(["convert", written, ours, "--bits", "24"], depth).returncode, 0)
        mine = pillow_pixels(ours)
        slack = 4 if bits == 16 else 0
        self.assertAlike(pillow_pixels(written), mine, "Pillow", slack)
        self.assertAlike(magick_pixels(written), mine, "ImageMagick", slack)
        if exact:
            self.assertEqual(mine, source)

    def test_every_depth(self):
        for bits, exact in ((1, False), (4, True), (8, True), (16, False), (24, True),
                            (32, True)):
            with self.subTest(bits=bits):
                self.check(13, 6, bits, False, 32, exact)

    def test_run_length(self):
        for bits in (4, 8):
            for width in (1, 2, 3, 7, 8, 9, 16, 29, 254, 255, 256, 257):
                with self.subTest(bits=bits, width=width):
                    self.check(width, 6, bits, True, bits, True)


if __name__ == "__main__":
    unittest.main()
