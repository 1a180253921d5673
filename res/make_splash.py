#!/usr/bin/env python3
"""Draws SplashWnd's built-in picture (splash.bmp) and its icon (splashwnd.ico).

Deterministic: the same bytes on every run. Run it again only to change the artwork;
the generated files are committed and the build uses them as they are.

    python3 make_splash.py [output-directory]
"""

import math
import os
import struct
import sys

WIDTH, HEIGHT = 341, 195

# Colour table layout: a long blue-to-aqua ramp for sky and water, a warm ramp for the sun,
# a grey ramp for lettering, and a few accents.
SKY_FIRST, SKY_COUNT = 0, 192
SUN_FIRST, SUN_COUNT = 192, 32
GREY_FIRST, GREY_COUNT = 224, 24
ACCENT_FIRST = 248
ACCENTS = [
    (255, 255, 255),  # white
    (0, 0, 0),  # black
    (255, 214, 90),  # gold
    (255, 120, 96),  # coral
    (40, 200, 170),  # sea green
    (250, 240, 200),  # cream
    (12, 20, 44),  # ink
    (160, 230, 255),  # ice
]
WHITE, BLACK, GOLD, CORAL, SEA, CREAM, INK, ICE = range(ACCENT_FIRST, ACCENT_FIRST + 8)

# 4x4 ordered-dither thresholds, in (0, 1).
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def lerp(a, b, t):
    return a + (b - a) * t


def ramp(stops, count):
    """count colours spread along the piecewise-linear path through stops."""
    out = []
    for i in range(count):
        t = i / (count - 1) * (len(stops) - 1)
        k = min(int(t), len(stops) - 2)
        f = t - k
        out.append(tuple(round(lerp(stops[k][c], stops[k + 1][c], f)) for c in range(3)))
    return out


def colour_table():
    sky = ramp([(6, 12, 40), (18, 52, 120), (30, 110, 180), (110, 200, 225), (232, 250, 255)],
               SKY_COUNT)
    sun = ramp([(150, 50, 20), (235, 120, 30), (255, 200, 70), (255, 248, 200)], SUN_COUNT)
    grey = ramp([(24, 24, 28), (250, 250, 252)], GREY_COUNT)
    table = sky + sun + grey + ACCENTS
    assert len(table) == 256
    return table


def dithered(value, x, y, first, count):
    """A ramp index for value in [0, 1], ordered-dithered between neighbouring entries."""
    v = max(0.0, min(1.0, value)) * (count - 1)
    base = int(v)
    if base < count - 1 and (v - base) > (BAYER[y & 3][x & 3] + 0.5) / 16:
        base += 1
    return first + base


# A small pixel font of our own: 5 columns, 9 rows (rows 7 and 8 are descenders).
GLYPHS = {
    "S": [".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###.", ".....", "....."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#", ".....", "....."],
    "p": [".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."],
    "h": ["#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."],
    "n": [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##.", ".....", "....."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#....", ".....", "....."],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", ".....", "....."],
    "g": [".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "#...#", ".###."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", ".....", "....."],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##..", ".....", "....."],
    " ": ["....."] * 9,
}
GLYPH_W, GLYPH_H = 5, 9


def text_width(text, scale, gap):
    return len(text) * (GLYPH_W + gap) * scale - gap * scale


def draw_text(put, text, x0, y0, scale, gap, index):
    for n, ch in enumerate(text):
        glyph = GLYPHS[ch]
        gx = x0 + n * (GLYPH_W + gap) * scale
        for row in range(GLYPH_H):
            for col in range(GLYPH_W):
                if glyph[row][col] == "#":
                    for dy in range(scale):
                        for dx in range(scale):
                            put(gx + col * scale + dx, y0 + row * scale + dy, index)


def splash_pixels():
    """Rows top to bottom, one palette index per pixel."""
    px = [[0] * WIDTH for _ in range(HEIGHT)]

    def put(x, y, index):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            px[y][x] = index

    def sky_at(x, y):
        return 0.12 + 0.55 * (y / HEIGHT) + 0.08 * (x / WIDTH)

    def wave_top(x, phase, amp, base):
        return base + amp * math.sin(x / 23.0 + phase) + amp * 0.4 * math.sin(x / 9.0 + phase * 2)

    # Sky.
    for y in range(HEIGHT):
        for x in range(WIDTH):
            px[y][x] = dithered(sky_at(x, y), x, y, SKY_FIRST, SKY_COUNT)

    # The sun with a soft halo, dithered into the sky at its rim.
    cx, cy, r = 292, 50, 30
    for y in range(HEIGHT):
        for x in range(WIDTH):
            d = math.hypot(x - cx, y - cy)
            if d < r + 1:
                cover = min(1.0, r + 1 - d)
                if cover > (BAYER[y & 3][x & 3] + 0.5) / 16:
                    glow = 1.0 - (math.hypot(x - cx + 10, y - cy + 10) / (r * 1.6))
                    px[y][x] = dithered(0.25 + 0.75 * glow, x, y, SUN_FIRST, SUN_COUNT)
            elif d < r + 14:
                halo = (r + 14 - d) / 14 * 0.18
                px[y][x] = dithered(sky_at(x, y) + halo, x, y, SKY_FIRST, SKY_COUNT)

    # Three bands of water, back to front, each darker and nearer.
    for phase, amp, base, shade in ((0.0, 4, 132, 0.62), (1.7, 5, 148, 0.48), (3.1, 6, 166, 0.34)):
        for x in range(WIDTH):
            top = wave_top(x, phase, amp, base)
            for y in range(max(0, int(top)), HEIGHT):
                depth = (y - top) / (HEIGHT - top + 1)
                crest = 0.22 if y - top < 2 else 0.0
                px[y][x] = dithered(shade - 0.25 * depth + crest, x, y, SKY_FIRST, SKY_COUNT)

    # Droplets thrown up from the water: the splash.
    for dx, dy, dr in ((52, 120, 6), (70, 104, 4), (88, 94, 3), (36, 106, 3), (104, 112, 5),
                       (22, 124, 2), (120, 100, 2)):
        for y in range(dy - dr - 1, dy + dr + 2):
            for x in range(dx - dr - 1, dx + dr + 2):
                d = math.hypot(x - dx, y - dy)
                if d <= dr:
                    light = 0.78 + 0.22 * (1 - math.hypot(x - dx + dr / 2, y - dy + dr / 2) / dr)
                    put(x, y, dithered(light, x, y, SKY_FIRST, SKY_COUNT))
        put(dx - dr // 2, dy - dr // 2, WHITE)

    # Title with a shadow, and a line beneath it.
    title, scale, gap = "SplashWnd", 4, 1
    tx, ty = 22, 40
    draw_text(put, title, tx + 3, ty + 3, scale, gap, INK)
    draw_text(put, title, tx, ty, scale, gap, CREAM)
    line_y = ty + 7 * scale + 6
    for x in range(tx, tx + text_width(title, scale, gap)):
        t = (x - tx) / text_width(title, scale, gap)
        put(x, line_y, dithered(1.0 - t, x, line_y, SUN_FIRST, SUN_COUNT))
        put(x, line_y + 1, dithered(0.8 - t, x, line_y + 1, SUN_FIRST, SUN_COUNT))

    sub = "starting up..."
    draw_text(put, sub, tx + 1, line_y + 9, 2, 1, GREY_FIRST + 4)
    draw_text(put, sub, tx, line_y + 8, 2, 1, GREY_FIRST + GREY_COUNT - 2)

    # A thin frame so the picture reads as a window on any desktop.
    for x in range(WIDTH):
        put(x, 0, ICE)
        put(x, HEIGHT - 1, INK)
    for y in range(HEIGHT):
        put(0, y, ICE)
        put(WIDTH - 1, y, INK)
    return px


def bmp_bytes(width, height, rows, table):
    stride = (width + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        pixels += bytes(row) + bytes(stride - width)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835,
                       len(table), 0)
    offset = 14 + len(info) + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + colours + bytes(pixels)


def icon_image(size):
    """32-bit BGRA pixels, top to bottom: a rounded blue tile with a white drop on it."""
    out = []
    s = size / 32.0
    for y in range(size):
        row = []
        for x in range(size):
            fx, fy = (x + 0.5) / s, (y + 0.5) / s  # in 32-pixel design units
            # Rounded square, corner radius 6.
            qx, qy = max(6 - fx, fx - 26, 0), max(6 - fy, fy - 26, 0)
            if fx < 0.5 or fx > 31.5 or fy < 0.5 or fy > 31.5 or math.hypot(qx, qy) > 6:
                row.append((0, 0, 0, 0))
                continue
            t = fy / 32
            r, g, b = (round(lerp(30, 10, t)), round(lerp(140, 60, t)), round(lerp(220, 140, t)))
            # Drop: a circle with a point above it.
            dcx, dcy, dr = 16, 16, 7
            d = math.hypot(fx - dcx, fy - dcy)
            in_tip = 3 < fy < dcy and abs(fx - dcx) < (fy - 3) * 0.55
            if d < dr or in_tip:
                shade = 1.0 - 0.25 * max(0.0, (fx - dcx) / dr)
                r, g, b = round(255 * shade), round(255 * shade), 255
            ring = math.hypot((fx - 16) / 10, (fy - 26.5) / 2.6)
            if 0.8 < ring < 1.15 and d >= dr:
                r, g, b = 120, 210, 240  # ripple
            row.append((b, g, r, 255))
        out.append(row)
    return out


def ico_bytes(sizes):
    images = []
    for size in sizes:
        pix = icon_image(size)
        xor = b"".join(bytes(c for px in row for c in px) for row in reversed(pix))
        mask_stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(pix):
            bits = bytearray(mask_stride)
            for x, px in enumerate(row):
                if px[3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0,
                           0, 0, 0)
        images.append((size, info + xor + bytes(mask)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(outdir, "splash.bmp"), "wb") as f:
        f.write(bmp_bytes(WIDTH, HEIGHT, splash_pixels(), colour_table()))
    with open(os.path.join(outdir, "splashwnd.ico"), "wb") as f:
        f.write(ico_bytes([32, 16]))


if __name__ == "__main__":
    main()
