#!/usr/bin/env python3
"""Turns SplashWnd.rc into the POSIX build's resource table, a C++ source file.

The data is in Win32's binary resource formats, so the POSIX user and GDI code reads it
exactly as Windows reads the compiled resources of an executable. Only the subset of the
resource language that SplashWnd.rc uses is understood; anything else is an error naming
the file and line, never silently skipped.

    python3 rc2table.py SplashWnd.rc -I dir ... -o resources_table.cpp [--depfile out.d]
"""

import argparse
import os
import re
import struct
import sys

RT_ICON, RT_BITMAP, RT_MENU, RT_DIALOG, RT_STRING, RT_ACCELERATOR, RT_GROUP_ICON = (
    3, 2, 4, 5, 6, 9, 14)

# Values of the system headers that resource scripts use (winuser.h, winnt.h).
SYSTEM_CONSTANTS = {
    "WS_OVERLAPPED": 0x00000000, "WS_POPUP": 0x80000000, "WS_CHILD": 0x40000000,
    "WS_MINIMIZE": 0x20000000, "WS_VISIBLE": 0x10000000, "WS_DISABLED": 0x08000000,
    "WS_CLIPSIBLINGS": 0x04000000, "WS_CLIPCHILDREN": 0x02000000, "WS_MAXIMIZE": 0x01000000,
    "WS_CAPTION": 0x00C00000, "WS_BORDER": 0x00800000, "WS_DLGFRAME": 0x00400000,
    "WS_VSCROLL": 0x00200000, "WS_HSCROLL": 0x00100000, "WS_SYSMENU": 0x00080000,
    "WS_THICKFRAME": 0x00040000, "WS_GROUP": 0x00020000, "WS_TABSTOP": 0x00010000,
    "WS_MINIMIZEBOX": 0x00020000, "WS_MAXIMIZEBOX": 0x00010000,
    "WS_EX_DLGMODALFRAME": 0x1, "WS_EX_TOPMOST": 0x8, "WS_EX_TOOLWINDOW": 0x80,
    "WS_EX_CLIENTEDGE": 0x200, "WS_EX_STATICEDGE": 0x20000,
    "DS_ABSALIGN": 0x1, "DS_SYSMODAL": 0x2, "DS_3DLOOK": 0x4, "DS_FIXEDSYS": 0x8,
    "DS_NOFAILCREATE": 0x10, "DS_LOCALEDIT": 0x20, "DS_SETFONT": 0x40, "DS_MODALFRAME": 0x80,
    "DS_NOIDLEMSG": 0x100, "DS_SETFOREGROUND": 0x200, "DS_CONTROL": 0x400, "DS_CENTER": 0x800,
    "DS_CENTERMOUSE": 0x1000, "DS_CONTEXTHELP": 0x2000, "DS_SHELLFONT": 0x48,
    "SS_LEFT": 0x0, "SS_CENTER": 0x1, "SS_RIGHT": 0x2, "SS_ICON": 0x3, "SS_BITMAP": 0xE,
    "SS_NOPREFIX": 0x80, "SS_CENTERIMAGE": 0x200, "SS_SUNKEN": 0x1000,
    "BS_PUSHBUTTON": 0x0, "BS_DEFPUSHBUTTON": 0x1, "BS_CHECKBOX": 0x2,
    "BS_AUTOCHECKBOX": 0x3, "BS_GROUPBOX": 0x7,
    "IDOK": 1, "IDCANCEL": 2, "IDABORT": 3, "IDRETRY": 4, "IDIGNORE": 5, "IDYES": 6, "IDNO": 7,
    "VK_BACK": 0x08, "VK_TAB": 0x09, "VK_RETURN": 0x0D, "VK_ESCAPE": 0x1B, "VK_SPACE": 0x20,
    "VK_PRIOR": 0x21, "VK_NEXT": 0x22, "VK_END": 0x23, "VK_HOME": 0x24, "VK_LEFT": 0x25,
    "VK_UP": 0x26, "VK_RIGHT": 0x27, "VK_DOWN": 0x28, "VK_INSERT": 0x2D, "VK_DELETE": 0x2E,
    **{f"VK_F{n}": 0x6F + n for n in range(1, 13)},
    "LANG_NEUTRAL": 0x00, "LANG_ENGLISH": 0x09, "SUBLANG_NEUTRAL": 0x00,
    "SUBLANG_DEFAULT": 0x01, "SUBLANG_ENGLISH_US": 0x01,
}

MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_MENUBARBREAK, MF_MENUBREAK, MF_END, MF_HELP = (
    0x1, 0x2, 0x8, 0x10, 0x20, 0x40, 0x80, 0x4000)
MENU_OPTIONS = {"GRAYED": MF_GRAYED, "INACTIVE": MF_DISABLED, "CHECKED": MF_CHECKED,
                "MENUBARBREAK": MF_MENUBARBREAK, "MENUBREAK": MF_MENUBREAK, "HELP": MF_HELP}

FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT, ACCEL_LAST = 0x1, 0x2, 0x4, 0x8, 0x10, 0x80
ACCEL_OPTIONS = {"VIRTKEY": FVIRTKEY, "NOINVERT": FNOINVERT, "SHIFT": FSHIFT,
                 "CONTROL": FCONTROL, "ALT": FALT, "ASCII": 0}

# Memory attributes of 16-bit Windows; accepted and ignored as Win32 ignores them.
MEMORY_OPTIONS = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL"}

# Predefined window classes of dialog items, by their atoms.
CLASS_ATOMS = {"BUTTON": 0x80, "EDIT": 0x81, "STATIC": 0x82, "LISTBOX": 0x83,
               "SCROLLBAR": 0x84, "COMBOBOX": 0x85}

WS_CHILD_VISIBLE = 0x50000000
# Dialog item statements: (class atom, default style), the class's own bits and the usual
# group/tab-stop bits that the resource compiler adds.
CONTROL_STATEMENTS = {
    "LTEXT": (0x82, 0x0 | 0x00020000), "CTEXT": (0x82, 0x1 | 0x00020000),
    "RTEXT": (0x82, 0x2 | 0x00020000), "ICON": (0x82, 0x3),
    "PUSHBUTTON": (0x80, 0x0 | 0x00010000), "DEFPUSHBUTTON": (0x80, 0x1 | 0x00010000),
}


class RcError(Exception):
    pass


# ---- Lexing -------------------------------------------------------------------------------

TOKEN = re.compile(r"""
    (?P<ws>[ \t\r]+)
  | (?P<nl>\n)
  | (?P<str>L?"(?:[^"\n]|"")*")
  | (?P<num>0[xX][0-9a-fA-F]+[lLuU]*|\d+[lLuU]*)
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>[,|+\-()~{}&*/])
""", re.VERBOSE)


class Token:
    def __init__(self, kind, value, line):
        self.kind, self.value, self.line = kind, value, line

    def __repr__(self):
        return f"{self.kind}:{self.value!r}"


def strip_comments(text):
    """Removes // and /* */ comments outside string literals, keeping line breaks."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != "\n":
                if text[j] == '"':
                    if j + 1 < n and text[j + 1] == '"':
                        j += 2
                        continue
                    break
                j += 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def decode_string(literal, where):
    """The characters of a resource-script string literal."""
    body = literal[2:-1] if literal.startswith("L") else literal[1:-1]
    out, i = [], 0
    escapes = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "\\": "\\", '"': '"', "0": "\0"}
    while i < len(body):
        c = body[i]
        if c == '"':  # "" inside a literal is one quote
            out.append('"')
            i += 2
        elif c == "\\" and i + 1 < len(body):
            e = body[i + 1]
            if e in "xX":
                m = re.match(r"[0-9a-fA-F]{1,4}", body[i + 2:])
                if not m:
                    raise RcError(f"{where}: bad \\x escape")
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
            elif e in escapes:
                out.append(escapes[e])
                i += 2
            else:
                raise RcError(f"{where}: unknown escape \\{e}")
        else:
            out.append(c)
            i += 1
    return "".join(out)


# ---- Preprocessing ------------------------------------------------------------------------

def find_include(name, including_dir, include_dirs):
    for d in [including_dir, *include_dirs]:
        path = os.path.join(d, name)
        if os.path.isfile(path):
            return path
    return None


def read_header_defines(path, include_dirs, defines, seen):
    """Collects the numeric #defines of a header and of the quoted headers it includes."""
    if path in seen:
        return
    seen.add(path)
    with open(path, encoding="utf-8") as f:
        text = strip_comments(f.read())
    for line in text.splitlines():
        m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if m:
            inner = find_include(m.group(1), os.path.dirname(path), include_dirs)
            if inner:
                read_header_defines(inner, include_dirs, defines, seen)
            continue
        m = re.match(r"\s*#\s*define\s+([A-Za-z_]\w*)\s+(.+?)\s*$", line)
        if m:
            try:
                tokens = tokenize(m.group(2), path, 0)
                defines[m.group(1)] = Parser(tokens, defines, path).expression()
            except RcError:
                pass  # not a number (a string, a macro with arguments): not a resource value


def tokenize(text, path, first_line):
    tokens, line, pos = [], first_line, 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise RcError(f"{path}:{line}: unexpected character {text[pos]!r}")
        kind = m.lastgroup
        if kind == "nl":
            line += 1
        elif kind != "ws":
            tokens.append(Token(kind, m.group(kind), line))
        pos = m.end()
    return tokens


def preprocess(rc_path, include_dirs):
    """The script's tokens and the numeric values of its #includes and #defines."""
    defines = dict(SYSTEM_CONSTANTS)
    seen = set()
    with open(rc_path, encoding="utf-8") as f:
        text = strip_comments(f.read())
    body = []
    for number, line in enumerate(text.split("\n"), start=1):
        stripped = line.strip()
        if not stripped.startswith("#"):
            body.append(line)
            continue
        body.append("")
        m = re.match(r'#\s*include\s+(["<])([^">]+)[">]', stripped)
        if m:
            if m.group(1) == "<":
                continue  # system headers: their values are built in
            path = find_include(m.group(2), os.path.dirname(rc_path), include_dirs)
            if path is None:
                raise RcError(f"{rc_path}:{number}: cannot find {m.group(2)}")
            read_header_defines(path, include_dirs, defines, seen)
            continue
        m = re.match(r"#\s*define\s+([A-Za-z_]\w*)\s+(.+)$", stripped)
        if m:
            defines[m.group(1)] = Parser(tokenize(m.group(2), rc_path, number), defines,
                                         rc_path).expression()
            continue
        if re.match(r"#\s*pragma\b", stripped):
            continue
        raise RcError(f"{rc_path}:{number}: unsupported directive {stripped}")
    return tokenize("\n".join(body), rc_path, 1), defines, sorted(seen)


# ---- Parsing ------------------------------------------------------------------------------

class Parser:
    def __init__(self, tokens, defines, path):
        self.tokens, self.defines, self.path, self.pos = tokens, defines, path, 0

    def where(self):
        tok = self.peek()
        line = tok.line if tok else (self.tokens[-1].line if self.tokens else 0)
        return f"{self.path}:{line}"

    def fail(self, what):
        raise RcError(f"{self.where()}: {what}")

    def peek(self, ahead=0):
        i = self.pos + ahead
        return self.tokens[i] if i < len(self.tokens) else None

    def next(self):
        tok = self.peek()
        if tok is None:
            self.fail("unexpected end of script")
        self.pos += 1
        return tok

    def at(self, *values):
        tok = self.peek()
        return tok is not None and tok.kind in ("name", "punct") and tok.value.upper() in values

    def expect(self, *values):
        if self.peek() is None:
            self.fail("unexpected end of script")
        if not self.at(*values):
            self.fail(f"expected {' or '.join(values)}, found {self.peek()}")
        return self.next().value.upper()

    def skip_comma(self):
        if self.at(","):
            self.next()

    def string(self):
        tok = self.next()
        if tok.kind != "str":
            self.fail(f"expected a string, found {tok}")
        return decode_string(tok.value, f"{self.path}:{tok.line}")

    # Numeric expressions: | & + - * / ~ unary minus, parentheses, NOT (clears bits).
    def expression(self):
        value = self.term()
        while self.at("|", "+", "-", "&", "NOT"):
            op = self.next().value.upper()
            if op == "NOT":
                value &= ~self.term()
            elif op == "|" and self.at("NOT"):
                self.next()
                value &= ~self.term()
            elif op == "|":
                value |= self.term()
            elif op == "+":
                value += self.term()
            elif op == "-":
                value -= self.term()
            else:
                value &= self.term()
        return value

    def term(self):
        value = self.unary()
        while self.at("*", "/"):
            op = self.next().value
            rhs = self.unary()
            value = value * rhs if op == "*" else int(value / rhs)
        return value

    def unary(self):
        tok = self.next()
        if tok.kind == "num":
            return int(tok.value.rstrip("lLuU"), 0)
        if tok.kind == "name":
            if tok.value.upper() == "NOT":
                return ~self.unary()
            if tok.value not in self.defines:
                self.pos -= 1
                self.fail(f"unknown name {tok.value}")
            return self.defines[tok.value]
        if tok.value == "-":
            return -self.unary()
        if tok.value == "~":
            return ~self.unary()
        if tok.value == "(":
            value = self.expression()
            self.expect(")")
            return value
        self.pos -= 1
        self.fail(f"expected a number, found {tok}")

    def word(self):
        return self.expression() & 0xFFFF

    def begin(self):
        self.expect("BEGIN", "{")

    def at_end(self):
        return self.at("END", "}")


class Script:
    """The resources of one script: (type, id) -> bytes."""

    def __init__(self, rc_path, include_dirs):
        self.rc_path = os.path.abspath(rc_path)
        self.include_dirs = [os.path.abspath(d) for d in include_dirs]
        tokens, defines, self.headers = preprocess(self.rc_path, self.include_dirs)
        self.files = []
        self.resources = {}
        self.pixels32 = {}
        self.strings = {}
        self.next_icon_id = 1
        self.p = Parser(tokens, defines, self.rc_path)
        while self.p.peek() is not None:
            self.statement()
        self.emit_strings()

    def add(self, rtype, rid, data):
        if not 0 <= rid <= 0xFFFF:
            self.p.fail(f"resource id {rid} out of range")
        if (rtype, rid) in self.resources:
            self.p.fail(f"duplicate resource type {rtype} id {rid}")
        self.resources[(rtype, rid)] = bytes(data)

    def read_file(self, name):
        path = find_include(name, os.path.dirname(self.rc_path), self.include_dirs)
        if path is None:
            self.p.fail(f"cannot find {name}")
        self.files.append(path)
        with open(path, "rb") as f:
            return f.read()

    def statement(self):
        p = self.p
        if p.at("LANGUAGE"):
            p.next()
            p.expression()
            p.skip_comma()
            p.expression()
            return
        if p.at("STRINGTABLE"):
            p.next()
            self.skip_memory_options()
            self.stringtable()
            return
        rid = p.word()
        kind = p.expect("ICON", "BITMAP", "MENU", "ACCELERATORS", "DIALOG", "DIALOGEX")
        self.skip_memory_options()
        if kind == "ICON":
            self.icon(rid, self.read_file(p.string()))
        elif kind == "BITMAP":
            self.bitmap(rid, self.read_file(p.string()))
        elif kind == "MENU":
            self.menu(rid)
        elif kind == "ACCELERATORS":
            self.accelerators(rid)
        else:
            self.dialog(rid, kind == "DIALOGEX")

    def skip_memory_options(self):
        while self.p.at(*MEMORY_OPTIONS):
            self.p.next()

    # RT_BITMAP: the file's packed DIB, without its 14-byte file header.
    def bitmap(self, rid, data):
        if len(data) < 14 + 12 or data[:2] != b"BM":
            self.p.fail("bitmap file is not a BMP")
        self.add(RT_BITMAP, rid, data[14:])
        pixels = pixels32(data[14:])
        if pixels is not None:
            self.pixels32[(RT_BITMAP, rid)] = pixels

    # RT_ICON for each image and an RT_GROUP_ICON directory naming them by id.
    def icon(self, rid, data):
        if len(data) < 6:
            self.p.fail("icon file too short")
        reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        if reserved != 0 or kind != 1 or count == 0 or len(data) < 6 + 16 * count:
            self.p.fail("icon file has no valid icon directory")
        group = struct.pack("<HHH", 0, 1, count)
        for n in range(count):
            w, h, colours, res, planes, bits, size, offset = struct.unpack_from(
                "<BBBBHHII", data, 6 + 16 * n)
            if offset + size > len(data):
                self.p.fail(f"icon image {n} lies outside the file")
            image_id = self.next_icon_id
            self.next_icon_id += 1
            self.add(RT_ICON, image_id, data[offset:offset + size])
            group += struct.pack("<BBBBHHIH", w, h, colours, res, planes, bits, size, image_id)
        self.add(RT_GROUP_ICON, rid, group)

    # RT_MENU: MENUITEMTEMPLATEHEADER, then items; MF_END marks the last of each level.
    def menu(self, rid):
        self.add(RT_MENU, rid, struct.pack("<HH", 0, 0) + self.menu_items())

    def menu_items(self):
        p = self.p
        p.begin()
        items = []
        while not p.at_end():
            kind = p.expect("MENUITEM", "POPUP")
            if kind == "MENUITEM" and p.at("SEPARATOR"):
                p.next()
                items.append((0, 0, "", None))
                continue
            text = p.string()
            cmd = 0
            if kind == "MENUITEM":
                p.skip_comma()
                cmd = p.word()
            flags = self.menu_options()
            children = self.menu_items() if kind == "POPUP" else None
            items.append((flags | (MF_POPUP if kind == "POPUP" else 0), cmd, text, children))
        p.next()
        if not items:
            p.fail("empty menu")
        out = b""
        for n, (flags, cmd, text, children) in enumerate(items):
            if n == len(items) - 1:
                flags |= MF_END
            out += struct.pack("<H", flags)
            if children is None:
                out += struct.pack("<H", cmd)
            out += utf16z(text)
            if children is not None:
                out += children
        return out

    def menu_options(self):
        flags = 0
        while self.p.at(","):
            self.p.next()
            flags |= MENU_OPTIONS[self.p.expect(*MENU_OPTIONS)]
        return flags

    # RT_ACCELERATOR: 8-byte entries (flags, key, command, padding), 0x80 on the last.
    def accelerators(self, rid):
        p = self.p
        p.begin()
        entries = []
        while not p.at_end():
            tok = p.peek()
            if tok.kind == "str":
                text = p.string()
                if len(text) == 2 and text[0] == "^":
                    key = ord(text[1].upper()) - 0x40
                elif len(text) == 1:
                    key = ord(text)
                else:
                    p.fail(f"bad accelerator key {text!r}")
                from_string = True
            else:
                key = p.word()
                from_string = False
            p.skip_comma()
            cmd = p.word()
            flags = 0
            while p.at(","):
                p.next()
                flags |= ACCEL_OPTIONS[p.expect(*ACCEL_OPTIONS)]
            if from_string and flags & FVIRTKEY and 0x61 <= key <= 0x7A:
                key -= 0x20  # virtual-key codes of letters are the capitals
            entries.append([flags, key, cmd])
        p.next()
        if not entries:
            p.fail("empty accelerator table")
        entries[-1][0] |= ACCEL_LAST
        self.add(RT_ACCELERATOR, rid,
                 b"".join(struct.pack("<HHHH", f, k, c, 0) for f, k, c in entries))

    # RT_STRING: block id/16 + 1 holds 16 counted UTF-16 strings, empty ones as a 0 count.
    def stringtable(self):
        p = self.p
        p.begin()
        while not p.at_end():
            sid = p.word()
            p.skip_comma()
            if sid in self.strings:
                p.fail(f"duplicate string {sid}")
            self.strings[sid] = p.string()
        p.next()

    def emit_strings(self):
        for block in sorted({sid // 16 for sid in self.strings}):
            out = b""
            for sid in range(block * 16, block * 16 + 16):
                text = self.strings.get(sid, "").encode("utf-16-le")
                out += struct.pack("<H", len(text) // 2) + text
            self.add(RT_STRING, block + 1, out)

    # RT_DIALOG: DLGTEMPLATE (or DLGTEMPLATEEX) and its items, each on a DWORD boundary.
    def dialog(self, rid, ex):
        p = self.p
        x, y, cx, cy = self.four_numbers()
        if ex and p.at(","):
            p.next()
            help_id = p.expression()
        else:
            help_id = 0
        style, ex_style, caption, font, menu, cls = None, 0, "", None, 0, 0
        while not p.at("BEGIN", "{"):
            what = p.expect("STYLE", "EXSTYLE", "CAPTION", "FONT", "MENU", "CLASS", "LANGUAGE")
            if what == "STYLE":
                style = p.expression() & 0xFFFFFFFF
            elif what == "EXSTYLE":
                ex_style = p.expression() & 0xFFFFFFFF
            elif what == "CAPTION":
                caption = p.string()
            elif what == "MENU":
                menu = p.word()
            elif what == "CLASS":
                cls = p.string()
            elif what == "LANGUAGE":
                p.expression()
                p.skip_comma()
                p.expression()
            else:
                size = p.word()
                p.skip_comma()
                face = p.string()
                weight, italic, charset = 0, 0, 1
                if ex and p.at(","):
                    p.next()
                    weight = p.word()
                    p.skip_comma()
                    italic = p.word()
                    if p.at(","):
                        p.next()
                        charset = p.word()
                font = (size, face, weight, italic, charset)
        if style is None:
            style = 0x80000000 | 0x00800000 | 0x00080000  # WS_POPUP | WS_BORDER | WS_SYSMENU
        if caption:
            style |= 0x00C00000  # WS_CAPTION
        if font is not None:
            style |= 0x40  # DS_SETFONT
        items = self.dialog_items()

        out = bytearray()
        if ex:
            out += struct.pack("<HHIIIHhhhh", 1, 0xFFFF, help_id, ex_style, style, len(items),
                               x, y, cx, cy)
        else:
            out += struct.pack("<IIHhhhh", style, ex_style, len(items), x, y, cx, cy)
        out += sz_or_ord(menu) + sz_or_ord(cls) + utf16z(caption)
        if font is not None:
            size, face, weight, italic, charset = font
            out += struct.pack("<H", size)
            if ex:
                out += struct.pack("<HBB", weight, italic, charset)
            out += utf16z(face)
        for item in items:
            while len(out) % 4:
                out.append(0)
            i_style, i_ex, i_x, i_y, i_cx, i_cy, i_id, i_cls, i_text = item
            if ex:
                out += struct.pack("<IIIhhhhI", 0, i_ex, i_style, i_x, i_y, i_cx, i_cy,
                                   i_id & 0xFFFFFFFF)
            else:
                out += struct.pack("<IIhhhhH", i_style, i_ex, i_x, i_y, i_cx, i_cy, i_id & 0xFFFF)
            out += sz_or_ord(i_cls) + sz_or_ord(i_text) + struct.pack("<H", 0)
        self.add(RT_DIALOG, rid, out)

    def four_numbers(self):
        p = self.p
        values = [p.expression()]
        for _ in range(3):
            p.skip_comma()
            values.append(p.expression())
        return values

    def dialog_items(self):
        p = self.p
        p.begin()
        items = []
        while not p.at_end():
            kind = p.expect("CONTROL", *CONTROL_STATEMENTS)
            if kind == "CONTROL":
                text = self.item_text()
                p.skip_comma()
                cid = p.expression()
                p.skip_comma()
                cls_name = p.string()
                cls = CLASS_ATOMS.get(cls_name.upper(), cls_name)
                p.skip_comma()
                style = (p.expression() | WS_CHILD_VISIBLE) & 0xFFFFFFFF
                p.skip_comma()
                x, y, cx, cy = self.four_numbers()
                ex_style = self.optional_numbers(1)[0]
            else:
                cls, style = CONTROL_STATEMENTS[kind]
                style |= WS_CHILD_VISIBLE
                text = self.item_text()
                p.skip_comma()
                cid = p.expression()
                p.skip_comma()
                if kind == "ICON":
                    x = p.expression()
                    p.skip_comma()
                    y = p.expression()
                    # The width and height are ignored: the control takes the icon's size.
                    _, _, extra, ex_style = self.optional_numbers(4, with_not=(2,))
                    cx = cy = 0
                else:
                    x, y, cx, cy = self.four_numbers()
                    extra, ex_style = self.optional_numbers(2, with_not=(0,))
                style = extra(style) if callable(extra) else (style | extra)
                style &= 0xFFFFFFFF
            items.append((style, ex_style, x, y, cx, cy, cid, cls, text))
        p.next()
        return items

    def optional_numbers(self, count, with_not=()):
        """Up to count trailing ", value" fields, 0 when absent. A style field at an index in
        with_not may clear default bits with NOT, so it is returned as a function of the
        default style."""
        p = self.p
        values = []
        for n in range(count):
            if not p.at(","):
                values.append(0)
                continue
            p.next()
            if n in with_not:
                values.append(self.style_change())
            else:
                values.append(p.expression())
        return values

    def style_change(self):
        """A control style field: bits to add, or NOT bits to clear, joined by |."""
        p = self.p
        add, clear = 0, 0
        while True:
            if p.at("NOT"):
                p.next()
                clear |= p.unary()
            else:
                add |= p.unary()
            if not p.at("|"):
                break
            p.next()
        return lambda default: (default & ~clear) | add

    def item_text(self):
        tok = self.p.peek()
        if tok is not None and tok.kind == "str":
            return self.p.string()
        return self.p.word()


def pixels32(dib):
    """A packed DIB's picture as a 32-bit device bitmap holds it: top-down rows of B,G,R,0.
    None for what only decoding should answer: other headers and compressions, indexes past
    the colour table, rows the data does not hold."""
    if len(dib) < 40:
        return None
    size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", dib, 0)
    used = struct.unpack_from("<I", dib, 32)[0]
    if size < 40 or width <= 0 or height == 0 or planes != 1 or compression != 0:
        return None
    if bits in (1, 4, 8):
        colours = used or 1 << bits
        if colours > 1 << bits:
            return None
    elif bits == 24:
        colours = used
    else:
        return None
    table_at = size
    offset = table_at + 4 * colours
    rows = abs(height)
    stride = (width * bits + 31) // 32 * 4
    if offset + stride * rows > len(dib):
        return None
    table = [bytes((dib[at], dib[at + 1], dib[at + 2], 0))
             for at in range(table_at, offset, 4)]
    out = bytearray()
    for y in range(rows):
        scan = y if height < 0 else rows - 1 - y
        row = dib[offset + stride * scan:offset + stride * (scan + 1)]
        if bits == 24:
            for x in range(width):
                out += row[3 * x:3 * x + 3] + b"\0"
            continue
        per_byte = 8 // bits
        mask = (1 << bits) - 1
        for x in range(width):
            index = row[x // per_byte] >> (8 - bits * (x % per_byte + 1)) & mask
            if index >= colours:
                return None
            out += table[index]
    return bytes(out)


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def sz_or_ord(value):
    if isinstance(value, int):
        return b"\0\0" if value == 0 else struct.pack("<HH", 0xFFFF, value)
    return utf16z(value)


# ---- Output -------------------------------------------------------------------------------

def cpp_source(script):
    lines = [
        f"// Generated from {os.path.basename(script.rc_path)} by rc2table.py; do not edit.",
        '#include "kernel/resources.h"',
        "",
        "namespace posix::res",
        "{",
        "",
        "namespace",
        "{",
        "",
    ]
    entries = []
    for n, ((rtype, rid), data) in enumerate(sorted(script.resources.items())):
        name = f"kData{n}"
        lines.append(f"// type {rtype}, id {rid}, {len(data)} bytes")
        lines.append(f"alignas(4) constexpr BYTE {name}[] = {{")
        for i in range(0, len(data), 20):
            lines.append("    " + ", ".join(str(b) for b in data[i:i + 20]) + ",")
        lines.append("};")
        pixels = script.pixels32.get((rtype, rid))
        if pixels is None:
            entries.append(f"    {{{rtype}, {rid}, {name}}},")
            continue
        # A string literal compiles far quicker than a quarter of a million numbers.
        lines.append(f"// its pixels for 32-bit bitmaps, {len(pixels)} bytes")
        lines.append(f"alignas(64) constexpr BYTE {name}Pixels[{len(pixels) + 1}] =")
        for i in range(0, len(pixels), 24):
            lines.append('    "' + "".join(f"\\x{b:02x}" for b in pixels[i:i + 24]) + '"')
        lines.append(";")
        entries.append(f"    {{{rtype}, {rid}, {name}, {{{name}Pixels, {len(pixels)}}}}},")
    lines += ["", "constexpr Resource kResources[] = {", *entries, "};", "",
              "// Linking this object is what gives the executable its resources.",
              "[[maybe_unused]] const bool kHandedOver = (UseModuleResources(kResources), true);",
              "", "} // namespace", "", "} // namespace posix::res", ""]
    return "\n".join(lines)


def write_file(path, text):
    """Replaces path in one step, so a failed run never leaves half a table behind."""
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("rc")
    ap.add_argument("-I", dest="include_dirs", action="append", default=[])
    ap.add_argument("-o", dest="output", required=True)
    ap.add_argument("--depfile")
    args = ap.parse_args(argv)
    try:
        script = Script(args.rc, args.include_dirs)
    except (RcError, OSError) as e:
        print(f"rc2table: {e}", file=sys.stderr)
        return 1
    write_file(args.output, cpp_source(script))
    if args.depfile:
        deps = " ".join(p.replace(" ", "\\ ") for p in [script.rc_path, *script.headers,
                                                          *script.files])
        write_file(args.depfile, f"{args.output}: {deps}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
