#!/usr/bin/env python3
"""Makes the BMP fixtures of the decoded-pixel tests and their expected pixels, as Pillow (an
independent decoder) reads them, and writes both as a C++ source for the tests.

    bmp_fixtures.py OUTPUT.cpp

Pillow 9 takes the two bytes of a run-length delta twice, so the run-length files with deltas
are decoded by ImageMagick, and the same pictures written without deltas by Pillow.

Every fixture is a small picture (rows padded, odd widths) of one pixel format: 1, 4 and 8
bits with colour tables, 16 bits plain and with 5-5-5 and 5-6-5 bit fields, 24 bits, 32 bits
plain and with bit fields, bottom-up and top-down, and both run-length forms with encoded and
absolute runs, ends of line and deltas. Pixels that a run-length stream skips are black in a
new device bitmap; Pillow gives them colour 0, so colour 0 of those files is black. The 16-bit
files use channel values for which widening by scaling (Pillow) and by repeating the top bits
agree, so the expectation does not depend on that choice.
"""

import io
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))

from bmpfiles import bmp_file, palette_picture, rgb_picture, stride  # noqa: E402

try:
    from PIL import Image
except ImportError:
    sys.exit("bmp_fixtures.py: Pillow is needed (Debian: python3-pil; scripts/deps.sh test)")

WIDTH, HEIGHT = 5, 3


def colours(n, base=0x10):
    return [((base + 37 * i) & 0xFF, (0x80 + 53 * i) & 0xFF, (0xF0 - 29 * i) & 0xFF)
            for i in range(n)]


def index_rows(n):
    return [[(x * 3 + y * 7 + 1) % n for x in range(WIDTH)] for y in range(HEIGHT)]


def rgb_rows():
    return [[((0x21 * x + 0x40 * y + 7) & 0xFF, (0x90 - 0x1B * x + 0x11 * y) & 0xFF,
              (0x33 + 0x2F * x * y) & 0xFF) for x in range(WIDTH)] for y in range(HEIGHT)]


def agreeing(bits):
    """Channel values whose widening to 8 bits is the same by scaling and by repetition."""
    top = (1 << bits) - 1
    return [v for v in range(top + 1)
            if v * 255 // top == ((v << (8 - bits)) | (v >> (2 * bits - 8)))]


def sixteen_bit(masks, top_down=False, compression=3):
    """16-bit pixels from channel values that both widenings agree on."""
    widths = [bin(m).count("1") for m in masks]
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    choices = [agreeing(w) for w in widths]
    lines = []
    for y in range(HEIGHT):
        line = b""
        for x in range(WIDTH):
            value = 0
            for c in range(3):
                pick = choices[c][(x * 5 + y * 3 + c * 7) % len(choices[c])]
                value |= pick << shifts[c]
            line += struct.pack("<H", value)
        lines.append(line.ljust(stride(WIDTH, 16), b"\0"))
    if not top_down:
        lines.reverse()
    height = -HEIGHT if top_down else HEIGHT
    if compression == 0:
        return bmp_file(WIDTH, height, 16, b"".join(lines))
    return bmp_file(WIDTH, height, 16, b"".join(lines), compression=3, masks=masks)


def thirty_two_bit_fields(top_down=False):
    rows = rgb_rows()
    lines = [b"".join(struct.pack("<I", (r << 16) | (g << 8) | b) for r, g, b in row)
             for row in rows]
    if not top_down:
        lines.reverse()
    return bmp_file(WIDTH, -HEIGHT if top_down else HEIGHT, 32, b"".join(lines),
                    compression=3, masks=(0xFF0000, 0x00FF00, 0x0000FF))


# 8 x 4 run-length streams, line 0 at the bottom: encoded runs, an absolute run (with its pad
# byte where it is odd), end of line, a delta, end of bitmap.
RLE8 = bytes([
    3, 1, 0, 3, 2, 3, 4, 0, 2, 5,         # line 0: 1 1 1 | 2 3 4 (absolute, padded) | 5 5
    0, 0,                                 # end of line
    8, 6,                                 # line 1: 6 x 8
    0, 0,
    2, 7, 0, 2, 3, 1,                     # line 2: 7 7, delta 3 right, 1 up
    0, 3, 8, 9, 10, 0,                    # line 3 from x 5: 8 9 10 (absolute, padded)
    0, 1,                                 # end of bitmap
])
RLE4 = bytes([
    3, 0x12, 0, 4, 0x34, 0x56,            # line 0: 1 2 1 | 3 4 5 6 (absolute)
    1, 0x77,                              # 7
    0, 0,
    8, 0x67,                              # line 1: 6 7 6 7 6 7 6 7
    0, 0,
    2, 0x89, 0, 2, 2, 1,                  # line 2: 8 9, delta 2 right, 1 up
    0, 4, 0xAB, 0xCD,                     # line 3 from x 4: absolute A B C D
    0, 1,
])

# The same pictures with the delta's skipped pixels written as runs of colour 0 (black).
RLE8_NO_DELTA = RLE8[:16] + bytes([2, 7, 6, 0, 0, 0, 5, 0]) + RLE8[22:]
RLE4_NO_DELTA = RLE4[:14] + bytes([2, 0x89, 6, 0, 0, 0, 4, 0]) + RLE4[20:]


def run_length(data, bits):
    return bmp_file(8, 4, bits, data, [(0, 0, 0)] + colours(15),
                    compression=1 if bits == 8 else 2)


def fixtures():
    out = []
    for bits, n in ((1, 2), (4, 16), (8, 256)):
        for top_down in (False, True):
            out.append((f"{bits}-bit{' top-down' if top_down else ''}",
                        palette_picture(index_rows(n), colours(n), bits, top_down)))
    for top_down in (False, True):
        suffix = " top-down" if top_down else ""
        out.append((f"16-bit{suffix}", sixteen_bit((0x7C00, 0x03E0, 0x001F), top_down, 0)))
        out.append((f"16-bit 5-5-5 fields{suffix}",
                    sixteen_bit((0x7C00, 0x03E0, 0x001F), top_down)))
        out.append((f"16-bit 5-6-5 fields{suffix}",
                    sixteen_bit((0xF800, 0x07E0, 0x001F), top_down)))
        out.append((f"24-bit{suffix}", rgb_picture(rgb_rows(), 24, top_down)))
        out.append((f"32-bit{suffix}", rgb_picture(rgb_rows(), 32, top_down)))
        out.append((f"32-bit fields{suffix}", thirty_two_bit_fields(top_down)))
    out.append(("8-bit run-length", run_length(RLE8, 8)))
    out.append(("4-bit run-length", run_length(RLE4, 4)))
    out.append(("8-bit run-length, no delta", run_length(RLE8_NO_DELTA, 8)))
    out.append(("4-bit run-length, no delta", run_length(RLE4_NO_DELTA, 4)))
    return out


def decoded_by_pillow(content):
    """(width, height, pixels top row first as (r, g, b))."""
    image = Image.open(io.BytesIO(content))
    image.load()
    rgb = image.convert("RGB")
    return rgb.width, rgb.height, list(rgb.getdata())


def decoded_by_imagemagick(content):
    """The same through ImageMagick, for the run-length deltas that Pillow misreads (its
    decoder takes the delta's two bytes twice)."""
    result = subprocess.run(["convert", "bmp:-", "-depth", "8", "txt:-"], input=content,
                            capture_output=True, check=True, timeout=60)
    width = height = 0
    pixels = {}
    for line in result.stdout.decode().splitlines()[1:]:
        place, _, rest = line.partition(":")
        x, y = map(int, place.split(","))
        colour = rest.split("#")[1][:6]
        pixels[(x, y)] = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
        width, height = max(width, x + 1), max(height, y + 1)
    return width, height, [pixels[(x, y)] for y in range(height) for x in range(width)]


def decoded(name, content):
    """(width, height, pixels as 0x00BBGGRR), from the independent decoder that reads it."""
    decode = decoded_by_imagemagick if name.endswith("run-length") else decoded_by_pillow
    width, height, pixels = decode(content)
    return width, height, [r | g << 8 | b << 16 for r, g, b in pixels]


def cpp_bytes(values, per_line, fmt):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(fmt.format(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    parts = ["// Generated by tests/image/bmp_fixtures.py: BMP files and their pixels as Pillow",
             "// decodes them. Do not edit.", '#include "bmp_fixture_data.h"', "",
             "namespace bmpfixtures", "{", "namespace", "{"]
    table = []
    for i, (name, content) in enumerate(fixtures()):
        width, height, pixels = decoded(name, content)
        parts.append(f"const unsigned char kFile{i}[] = {{")
        parts.append(cpp_bytes(list(content), 16, "0x{:02X}"))
        parts.append("};")
        parts.append(f"const unsigned int kPixels{i}[] = {{")
        parts.append(cpp_bytes(pixels, 8, "0x{:06X}"))
        parts.append("};")
        table.append(f'    {{"{name}", kFile{i}, sizeof(kFile{i}), {width}, {height}, kPixels{i}}},')
    parts += ["} // namespace", "", "const Fixture kFixtures[] = {", *table, "};",
              "const std::size_t kFixtureCount = std::size(kFixtures);", "",
              "} // namespace bmpfixtures", ""]
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(parts))


if __name__ == "__main__":
    main()
