#!/usr/bin/env python3
"""Helpers of scripts/run.sh.

  run-support.py set-time FILE MS   writes FILE with SplashWndTime in [OEM] set to MS, every
                                    other line, the encoding and the line ends kept as they are
  run-support.py display-opens      exit 0 when the X display DISPLAY names can be opened
"""
import ctypes
import ctypes.util
import re
import sys

SECTION = re.compile(r"^\s*\[([^\]]*)\]")
TIME_KEY = re.compile(r"^(\s*SplashWndTime\s*=)(.*?)(\r?\n?)$", re.IGNORECASE)


def decode(data):
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le", "surrogatepass"), "utf-16-le", b"\xff\xfe"
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8", "surrogateescape"), "utf-8", b"\xef\xbb\xbf"
    return data.decode("utf-8", "surrogateescape"), "utf-8", b""


def with_time(text, ms):
    lines = text.splitlines(keepends=True)
    newline = "\r\n" if "\r\n" in text or not text else "\n"
    if lines and not lines[-1].endswith("\n"):
        lines[-1] += newline
    in_oem, header = False, None
    for i, line in enumerate(lines):
        section = SECTION.match(line)
        if section:
            if in_oem:
                break  # the first [OEM] section is the one read
            in_oem = section.group(1).strip().lower() == "oem"
            if in_oem:
                header = i
            continue
        key = TIME_KEY.match(line)
        if in_oem and key and not line.lstrip().startswith(";"):
            lines[i] = f"{key.group(1)}{ms}{key.group(3) or newline}"
            return "".join(lines)
    if header is None:
        lines.append(f"[OEM]{newline}")
        header = len(lines) - 1
    lines.insert(header + 1, f"SplashWndTime={ms}{newline}")
    return "".join(lines)


def set_time(path, ms):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        data = b""
    text, encoding, bom = decode(data)
    errors = "surrogatepass" if encoding == "utf-16-le" else "surrogateescape"
    out = bom + with_time(text, ms).encode(encoding, errors)
    with open(path, "wb") as f:
        f.write(out)


def display_opens():
    name = ctypes.util.find_library("X11")
    if not name:
        return False
    xlib = ctypes.CDLL(name)
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        return False
    xlib.XCloseDisplay(display)
    return True


def main(argv):
    if len(argv) == 4 and argv[1] == "set-time":
        set_time(argv[2], argv[3])
        return 0
    if len(argv) == 2 and argv[1] == "display-opens":
        return 0 if display_opens() else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
