"""Writes the fuzz targets' seed corpora: small valid inputs of every kind each target reads.
Usage: make_seeds.py OUTDIR (one folder per target is made inside)."""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "process"))
import bmpfiles  # noqa: E402

GREYS = [(i * 17, i * 17, i * 17) for i in range(16)]


def rle(pairs):
    return bytes(b for pair in pairs for b in pair)


def bmp_seeds():
    rows = [[(x + y) % 4 for x in range(5)] for y in range(3)]
    rgb = [[(x * 40, y * 60, 200) for x in range(4)] for y in range(3)]
    yield "pal1", bmpfiles.palette_picture([[x % 2 for x in range(9)]] * 2, GREYS[:2], bits=1)
    yield "pal4", bmpfiles.palette_picture(rows, GREYS, bits=4)
    yield "pal8", bmpfiles.palette_picture(rows, GREYS, bits=8, clr_used=16)
    yield "pal8_topdown", bmpfiles.palette_picture(rows, GREYS, bits=8, top_down=True)
    yield "rgb24", bmpfiles.rgb_picture(rgb)
    yield "rgb32", bmpfiles.rgb_picture(rgb, bits=32, top_down=True)
    yield "bitfields16", bmpfiles.bmp_file(2, 2, 16, b"\x1f\x00\xe0\x07" * 2, compression=3,
                                           masks=(0xF800, 0x07E0, 0x001F))
    yield "bitfields32_v5", bmpfiles.bmp_file(1, 2, 32, b"\x01\x02\x03\x00" * 2, compression=3,
                                              info_size=124, masks=())
    # Runs, an absolute run, a delta, end of line and end of picture.
    yield "rle8", bmpfiles.bmp_file(6, 3, 8, rle([(3, 1), (0, 3), (2, 3), (0, 0), (0, 2),
                                                  (1, 1), (2, 2), (0, 0), (6, 3), (0, 1)]) +
                                    b"", GREYS[:4], compression=1)
    yield "rle4", bmpfiles.bmp_file(6, 2, 4, rle([(4, 0x12), (0, 4), (0x34, 0x56), (0, 0),
                                                  (6, 0x77), (0, 1)]), GREYS, compression=2)


def rle16_seeds():
    def file(width, height, rows):
        data = struct.pack("<iiI", width, height, 0)
        for row in rows:
            data += struct.pack("<i", len(row)) + bytes(row)
        return data

    yield "worked", file(3, 2, [[0x83, 0x0C, 0x00], [0x02, 0x01, 0x02]])
    yield "runs", file(8, 3, [[0x88, 0x05], [0x04, 1, 2, 3, 4, 0x84, 0x0F], []])


def dib_seeds():
    # The mode byte (compression kept, BI_RLE8, BI_RLE4, bit fields), then the info block
    # room: header, masks and colour table, then the bits.
    def info(width, height, bits, compression, size_image, clr_used, masks=()):
        header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression,
                             size_image, 0, 0, clr_used, 0)
        table = b"".join(struct.pack("<I", m) for m in masks)
        table += b"".join(bytes((b, g, r, 0)) for r, g, b in GREYS)
        return (header + table).ljust(124 + 12 + 1024, b"\0")

    rle8 = rle([(3, 1), (0, 2), (1, 1), (0, 0), (0, 3), (1, 2, ), (4, 2), (0, 1)])
    yield "rle8", bytes([1]) + info(5, 2, 8, 1, len(rle8), 16) + rle8
    rle4 = rle([(5, 0x1F), (0, 0), (0, 3), (0x12, 0x30), (0, 1)])
    yield "rle4_display8", bytes([0x22]) + info(5, 2, 4, 2, len(rle4), 16) + rle4
    yield "rgb24", bytes([0]) + info(2, 2, 24, 0, 0, 0) + bytes(range(16))
    yield "bitfields", bytes([3]) + info(2, 1, 32, 3, 0, 0, (0xFF0000, 0xFF00, 0xFF)) + bytes(8)
    yield "sized", bytes([0x11]) + info(4, 4, 8, 1, len(rle8), 0) + bytes(8) + rle8


def profile_seeds():
    text = ("; settings\r\n[OEM]\r\nSplashWnd = \"picture.bmp\"\r\nSplashWndTime=1500\r\n"
            "[Other]\r\nkey=value\r\n[oem]\r\nSplashWndTime=2\r\n")
    yield "utf8", bytes([0]) + text.encode()
    yield "utf8_bom", bytes([1]) + "[OEM]\nSplashWnd=bild-\u00e4.bmp\n".encode()
    yield "utf16_widened", bytes([2]) + text.encode()
    yield "utf16_raw", bytes([3]) + "[OEM]\r\nSplashWndTime=-7\r\n\u20ac=x\r\n".encode("utf-16-le")
    yield "edge_cases", bytes([0x80]) + text.encode()


def host_seeds():
    def request(kind, payload):
        return struct.pack("<IHHI", 0x50485753, 1, kind, len(payload)) + payload

    message = struct.pack("<QIIQq", 0x1234_0000_0001, 0x0464, 0, 0, 0)
    yield "send", request(1, message)
    yield "post", request(2, message)
    cls, name = "KorvaneSplashWndClass".encode("utf-16-le"), "x".encode("utf-16-le")
    yield "find_class", request(3, struct.pack("<HHHH", 1, len(cls) // 2, 0, 0) + cls)
    yield "find_both", request(3, struct.pack("<HHHH", 3, len(cls) // 2, 1, 0) + cls + name)
    yield "iswindow_twice", request(4, struct.pack("<Q", 7)) * 2


def roundtrip_seeds():
    # mode (display depth, bit count, compression), width, height, pixels
    for display in range(5):
        for bits in range(6):
            for compress in (0, 0x80):
                mode = display + 5 * bits | compress
                yield f"d{display}_b{bits}_{compress}", bytes([mode, 7, 5]) + bytes(
                    (i * 37) % 256 for i in range(7 * 5 * 3))


def generator_seeds():
    # mode (form and flags), width, height, then the form's fields and records: an operation,
    # a repeat count and the operation's bytes. Small counts and sizes are their own byte.
    run, eol, delta, absolute, end, raw = range(6)
    rle8 = bytes([run, 1, 3, 1, absolute, 1, 3, 1, 2, 3, eol, 1, delta, 1, 1, 1,
                  run, 2, 2, 2, eol, 1, run, 1, 6, 3, end, 1])
    rle4 = bytes([run, 1, 4, 0x12, absolute, 1, 3, 0x45, 0x60, eol, 1, run, 3, 2, 0x77,
                  raw, 1, 2, 0, 0])
    yield "rle8_file", bytes([0, 6, 3, 4]) + rle8
    yield "rle4_file_topdown", bytes([1 | 8, 6, 2, 0]) + rle4
    yield "rle8_direct", bytes([2, 6, 3]) + rle8
    yield "rle4_direct_unsized", bytes([2 | 4 | 32 | 64, 6, 2]) + rle4
    unit_run, unit_end, unit_literal, close, close_stated = range(5)
    yield "rle16", bytes([3, 8, 3, 0, 0, 0, 0,
                          unit_run, 2, 3, 0x0C, unit_end, 1, close, 1,
                          unit_literal, 1, 4, 1, 2, 3, 4, close, 2,
                          unit_run, 1, 8, 5, close_stated, 1, 2])


SEEDS = {
    "bmp_read": bmp_seeds,
    "create_dib": dib_seeds,
    "rle16_read": rle16_seeds,
    "profile": profile_seeds,
    "host_request": host_seeds,
    "bmp_roundtrip": roundtrip_seeds,
    "generator": generator_seeds,
}


def main():
    out = sys.argv[1]
    for target, seeds in SEEDS.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
