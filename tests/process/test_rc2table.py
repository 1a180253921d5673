"""rc2table.py against an independent resource compiler (windres), its errors, and the
committed artwork against its generator."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("SPLASHWND_SOURCE_DIR",
                        os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
RES = os.path.join(SOURCE, "res")
AFX = os.path.join(SOURCE, "platform", "afx")
WINDRES = os.environ.get("SPLASHWND_WINDRES", "")
sys.path.insert(0, RES)

import make_splash  # noqa: E402
import rc2table  # noqa: E402


def read_res(path):
    """(type, id) -> data of a compiled .res file (numeric types and ids only)."""
    with open(path, "rb") as f:
        data = f.read()
    out, pos = {}, 0

    def name(at):
        if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
            return struct.unpack_from("<H", data, at + 2)[0], at + 4
        end = at
        while struct.unpack_from("<H", data, end)[0]:
            end += 2
        return data[at:end].decode("utf-16-le"), end + 2

    while pos + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, pos)
        rtype, at = name(pos + 8)
        rid, _ = name(at)
        if rtype != 0:
            out[(rtype, rid)] = data[pos + header:pos + header + size]
        pos = (pos + header + size + 3) & ~3
    return out


# Statements beyond what SplashWnd.rc uses today, each checked byte for byte.
SNIPPETS = {
    "dialogex": """
        1 DIALOGEX 10, 20, 180, 90
        STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION
        EXSTYLE WS_EX_TOOLWINDOW
        CAPTION "Ex ""quoted"" end"
        FONT 9, "Segoe UI", 700, 1, 0
        BEGIN
            CTEXT "centred", 101, 5, 5, 100, 10, NOT WS_GROUP
            PUSHBUTTON "Cancel", IDCANCEL, 5, 20, 50, 14
            CONTROL "raw", 102, "MSCTLS_PROGRESS32", WS_BORDER | 1, 5, 40, 60, 10
            ICON 128, 103, 70, 5
        END
    """,
    "dialog without font or style": """
        2 DIALOG 0, 0, 100, 50
        CAPTION "Plain"
        BEGIN
            RTEXT "right", -1, 1, 2, 30, 8
            DEFPUSHBUTTON "OK", IDOK, 40, 30, 50, 14
        END
    """,
    "strings in two blocks": """
        STRINGTABLE
        BEGIN
            1 "one\\ttab"
            17, "seventeen ""q"" \\x41\\\\"
            31 "last of block"
        END
    """,
    "accelerators": """
        5 ACCELERATORS
        BEGIN
            "a", 1, ASCII
            "Q", 3, VIRTKEY, CONTROL, NOINVERT
            65, 4, ALT
            VK_F1, 5, VIRTKEY
        END
    """,
    "menu options": """
        7 MENU
        BEGIN
            POPUP "&Top"
            BEGIN
                MENUITEM "Checked", 10, CHECKED
                MENUITEM "Inactive", 11, INACTIVE
                MENUITEM "Both", 12, GRAYED, MENUBREAK
                POPUP "Nested"
                BEGIN
                    MENUITEM "Deep", 13
                END
            END
            MENUITEM "Bar item", 14, HELP
        END
    """,
    "defines and expressions": """
        #define BASE 300
        BASE + 1 MENU DISCARDABLE
        BEGIN
            MENUITEM "x", (BASE * 2) | 1
        END
    """,
}


@unittest.skipUnless(WINDRES and os.access(WINDRES, os.X_OK), "windres is not installed")
class AgainstWindres(unittest.TestCase):
    def compile_both(self, rc, include_dirs):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.res")
            args = [WINDRES]
            for d in include_dirs:
                args += ["-I", d]
            subprocess.run([*args, "-O", "res", "-i", rc, "-o", out], check=True,
                           capture_output=True, timeout=60)
            expected = read_res(out)
        return rc2table.Script(rc, include_dirs).resources, expected

    def assertSame(self, ours, theirs):
        self.assertEqual(sorted(ours), sorted(theirs))
        for key in theirs:
            self.assertEqual(ours[key].hex(), theirs[key].hex(), f"resource {key}")

    def test_splashwnd_rc(self):
        self.assertSame(*self.compile_both(os.path.join(RES, "SplashWnd.rc"), [RES, AFX]))

    def test_snippets(self):
        for case, body in SNIPPETS.items():
            with self.subTest(case), tempfile.TemporaryDirectory() as tmp:
                rc = os.path.join(tmp, "snippet.rc")
                with open(rc, "w") as f:
                    f.write("#include <windows.h>\n" + body)
                self.assertSame(*self.compile_both(rc, [tmp]))


class Errors(unittest.TestCase):
    CASES = [
        ("unknown resource type", "1 RCDATA { 1 }", "expected ICON"),
        ("unknown name", "1 MENU { MENUITEM \"x\", NO_SUCH_ID }", "unknown name NO_SUCH_ID"),
        ("conditional", "#ifdef X\n#endif", "unsupported directive"),
        ("missing header", '#include "nowhere.h"', "cannot find nowhere.h"),
        ("missing file", '1 BITMAP "nowhere.bmp"', "cannot find nowhere.bmp"),
        ("not a bitmap", '1 BITMAP "snippet.rc"', "not a BMP"),
        ("unterminated menu", '1 MENU { MENUITEM "x", 1', "unexpected end"),
        ("duplicate", '1 MENU { MENUITEM "x", 1 }\n1 MENU { MENUITEM "y", 2 }', "duplicate"),
        ("bad escape", 'STRINGTABLE { 1 "\\q" }', "unknown escape"),
    ]

    def test_errors_name_the_problem(self):
        for case, body, message in self.CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as tmp:
                rc = os.path.join(tmp, "snippet.rc")
                with open(rc, "w") as f:
                    f.write(body + "\n")
                with self.assertRaises(rc2table.RcError) as caught:
                    rc2table.Script(rc, [tmp])
                self.assertIn(message, str(caught.exception))
                self.assertIn("snippet.rc", str(caught.exception))

    def test_command_line_reports_failure_without_output(self):
        with tempfile.TemporaryDirectory() as tmp:
            rc, out = os.path.join(tmp, "bad.rc"), os.path.join(tmp, "out.cpp")
            with open(rc, "w") as f:
                f.write("1 RCDATA { 1 }\n")
            r = subprocess.run([sys.executable, os.path.join(RES, "rc2table.py"), rc, "-o", out],
                               capture_output=True, text=True, timeout=60)
            self.assertEqual(r.returncode, 1)
            self.assertIn("bad.rc:1", r.stderr)
            self.assertFalse(os.path.exists(out))


class Artwork(unittest.TestCase):
    def test_committed_files_are_what_the_generator_makes(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([sys.executable, os.path.join(RES, "make_splash.py"), tmp],
                           check=True, timeout=120)
            for name in ("splash.bmp", "splashwnd.ico"):
                with open(os.path.join(tmp, name), "rb") as a, \
                        open(os.path.join(RES, name), "rb") as b:
                    self.assertEqual(a.read(), b.read(), f"{name} differs from its generator")

    def test_palette_entries_are_distinct(self):
        table = make_splash.colour_table()
        self.assertEqual(len(set(table)), 256)


def dib(width, height, bits, table, rows, compression=0, used=None, size=40):
    """A packed DIB: header, colour table (RGB triples), then the rows as given."""
    header = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, 0, 0, 0,
                         len(table) if used is None else used, 0)
    header += bytes(size - len(header))
    return header + b"".join(bytes((b, g, r, 0)) for r, g, b in table) + b"".join(rows)


class Pixels32(unittest.TestCase):
    """The pictures made at build time for 32-bit device bitmaps: rows from the top, B,G,R,0."""

    RED, GREEN, BLUE, GREY = (0xC0, 0x10, 0x20), (0x01, 0xE0, 0x02), (0x03, 0x04, 0xF0), \
        (0x80, 0x81, 0x82)

    @staticmethod
    def px(*colours):
        return b"".join(bytes((b, g, r, 0)) for r, g, b in colours)

    def test_depths_and_row_orders(self):
        r, g, b, k = self.RED, self.GREEN, self.BLUE, self.GREY
        table = [r, g, b, k]
        cases = {
            # bottom-up: the last row given is the top one
            "8-bit bottom-up": (dib(3, 2, 8, table, [bytes((0, 1, 2, 0)), bytes((3, 3, 0, 0))]),
                                self.px(k, k, r) + self.px(r, g, b)),
            "4-bit top-down, odd width": (dib(3, -2, 4, table, [bytes((0x01, 0x20, 0, 0)),
                                                                bytes((0x33, 0x10, 0, 0))]),
                                          self.px(r, g, b) + self.px(k, k, g)),
            "1-bit across a byte": (dib(9, -1, 1, [r, b], [bytes((0b10100000, 0b10000000, 0, 0))]),
                                    self.px(b, r, b, r, r, r, r, r, b)),
            "24-bit with row padding": (dib(1, 2, 24, [], [bytes((1, 2, 3, 0)), bytes((4, 5, 6, 0))]),
                                        bytes((4, 5, 6, 0, 1, 2, 3, 0))),
        }
        for name, (data, want) in cases.items():
            with self.subTest(name):
                self.assertEqual(rc2table.pixels32(data), want)

    def test_what_only_decoding_answers_is_left_to_it(self):
        table = [self.RED, self.GREEN]
        row = [bytes((0, 1, 0, 0))]
        cases = {
            "index past the table": dib(3, 1, 8, table, [bytes((0, 2, 1, 0))]),
            "run-length bits": dib(3, 1, 8, table, row, compression=1),
            "16-bit pixels": dib(2, 1, 16, [], [bytes(4)]),
            "rows missing": dib(3, 2, 8, table, row),
            "core header": struct.pack("<IHHHH", 12, 3, 1, 1, 8) + bytes(32),
            "no width": dib(0, 1, 8, table, row),
        }
        for name, data in cases.items():
            with self.subTest(name):
                self.assertIsNone(rc2table.pixels32(data))

    def test_the_table_carries_them_for_bitmaps_only(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(RES, "splash.bmp"), "rb") as f:
                splash = f.read()
            script = rc2table.Script(os.path.join(RES, "SplashWnd.rc"), [RES, AFX])
            made = script.pixels32
            self.assertEqual(list(made), [(rc2table.RT_BITMAP, 102)])
            width, height = struct.unpack_from("<ii", splash, 18)
            self.assertEqual(len(made[(rc2table.RT_BITMAP, 102)]), 4 * width * abs(height))
            out = os.path.join(folder, "table.cpp")
            self.assertEqual(rc2table.main([os.path.join(RES, "SplashWnd.rc"), "-I", RES, "-I", AFX,
                                            "-o", out]), 0)
            with open(out) as f:
                text = f.read()
            self.assertIn(f"{{kData0Pixels, {4 * width * abs(height)}}}", text)


if __name__ == "__main__":
    unittest.main()
