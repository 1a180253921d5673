"""BMP files built field by field, for the tests that hand the program a picture."""

import struct


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def bmp_file(width, height, bits, data, colours=(), compression=0, masks=(), clr_used=None,
             info_size=40, size_image=None):
    """A BMP file: file header, info header (info_size bytes), masks, colour table (of
    (r, g, b) tuples) and the pixel data as given."""
    extra = b"".join(struct.pack("<I", m) for m in masks)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    off_bits = 14 + info_size + len(extra) + len(table)
    if clr_used is None:
        clr_used = 0 if bits <= 8 and len(colours) == 1 << bits else len(colours)
    if size_image is None:
        size_image = len(data) if compression in (1, 2) else 0
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, compression,
                       size_image, 2835, 2835, clr_used, 0).ljust(info_size, b"\0")
    header = struct.pack("<2sIHHI", b"BM", off_bits + len(data), 0, 0, off_bits)
    return header + info + extra + table + data


def palette_picture(rows, colours, bits=8, top_down=False, **fields):
    """An uncompressed palette file of rows of colour indexes, top row first; fields go to
    bmp_file."""
    width, height = len(rows[0]), len(rows)
    per_byte = 8 // bits
    lines = []
    for row in rows:
        packed = bytearray(stride(width, bits))
        for x, index in enumerate(row):
            shift = 8 - bits - (x % per_byte) * bits
            packed[x // per_byte] |= index << shift
        lines.append(bytes(packed))
    if not top_down:
        lines.reverse()
    return bmp_file(width, -height if top_down else height, bits, b"".join(lines), colours,
                    **fields)


def rgb_picture(rows, bits=24, top_down=False):
    """An uncompressed 24- or 32-bit file of rows of (r, g, b), top row first."""
    width, height = len(rows[0]), len(rows)
    lines = []
    for row in rows:
        line = b"".join(bytes((b, g, r)) + (b"\0" if bits == 32 else b"") for r, g, b in row)
        lines.append(line.ljust(stride(width, bits), b"\0"))
    if not top_down:
        lines.reverse()
    return bmp_file(width, -height if top_down else height, bits, b"".join(lines))
