"""Hostile listing names at the terminal: escape sequences, control bytes, invalid UTF-8 and
the longest names. A status line shows control bytes escaped (\\xNN) and every other byte as
one code page 437 glyph, the terminal's title, colours and cursor stay as the program puts
them, and the failure report's error line writes such a name escaped."""

import unittest

from bbsterm import (COMPLETE, QUESTION_HYPHENS, QUESTION_SEPARATOR, TITLE, Workdir, console_shown,
                     run_answered)
from e2e_faults import SITES, run_faulty

# Code page 437's glyphs for the control bytes (0x00 shows as a blank) and for 0x7F.
LOW_GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a"
              "\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192"
              "\u2190\u221f\u2194\u25b2\u25bc")
COLS, ROWS = 80, 25

HOSTILE = [
    b"files.\x1b[31mRED",                 # colour
    b"files.\x1b]0;pwned\x07",            # window title
    b"files.\x1b[H\x1b[2J",               # cursor home, clear screen
    b"files.\x1b[5;5H\x1b[?25l",          # cursor movement, hide cursor
    b"files.\x9b31m\x9d0;x\x9c",          # the same as 8-bit controls (C1 bytes)
    b"files.\x01\x09\x0b\x0c\x1f\x7f",    # control bytes and DEL
    b"files.\xff\xfe\xc3\x28\xe2\x82",    # invalid UTF-8
    b"files.\x08\x08\x08\x08XY",          # backspaces: move left, erase nothing
    b"files.ab\rZ",                       # CR: back to the first column
    b"files..\\..\\x",                      # path-like, yet one name: put back all the same
]
LONGEST = b"files." + (b"\x1b[2J\x1b]2;t\x07\x9b" * 40)[:248]  # 254 bytes: "_" + it still fits


def glyph(byte):
    if byte < 0x20:
        return LOW_GLYPHS[byte]
    if byte == 0x7F:
        return "\u2302"
    return bytes([byte]).decode("cp437")


def render(text, rows, row, col=0):
    """Plays `text` (bytes) onto `rows` (lists of characters) by the console's rules: CR, LF,
    BEL and a non-erasing backspace act, every other byte is one glyph, and a glyph in the
    last column moves on to the next line at once. Returns the cursor."""
    for byte in text:
        if byte == 0x0D:
            col = 0
        elif byte == 0x0A:
            row += 1
        elif byte == 0x07:
            pass
        elif byte == 0x08:
            col = max(col - 1, 0)
        else:
            rows[row][col] = glyph(byte)
            col += 1
            if col == COLS:
                row, col = row + 1, 0
    return row, col


def status(name):
    """The status line, padded as the string helper pads the name as shown: its count cut to 8
    bits, more than 80 giving one blank."""
    name = console_shown(name)
    pad = (12 - len(name)) & 0xFF
    return b"Reformatting " + name + b" " * (pad if pad <= 80 else 1) + b"...Done.\r\n"


class HostileNamesTest(unittest.TestCase):
    def check_terminal_state(self, term):
        cells = [cell for row in term.screen.buffer.values() for cell in row.values()]
        self.assertEqual({(c.fg, c.bg, c.bold, c.italics, c.underscore, c.reverse, c.strikethrough)
                          for c in cells},
                         {("default", "default", False, False, False, False, False)})
        self.assertEqual(term.screen.title, "")
        self.assertEqual(term.screen.icon_name, "")
        self.assertFalse(term.screen.cursor.hidden)

    def test_names_show_as_glyphs_and_change_nothing(self):
        for names in (HOSTILE, [LONGEST]):
            with self.subTest(names=names[0][:20]), Workdir() as wd:
                for name in names:
                    wd.write(name, b"A.ZIP  x\r\n  | y\r\n")
                term = run_answered(wd, "y", "n", rows=ROWS, cols=COLS)
                self.assertEqual(term.exit_code, 0, term.text())
                # The whole screen as the console's rules put it, in the directory's order.
                rows = [[" "] * COLS for _ in range(ROWS)]
                lines = [TITLE.encode(), b"", QUESTION_SEPARATOR.encode() + b"y",
                         QUESTION_HYPHENS.encode() + b"n", b""]
                order = [n for n in wd.names() if n.upper().startswith(b"FILES.")]
                self.assertEqual(sorted(order), sorted(names))
                text = b"\r\n".join(lines) + b"\r\n" + b"".join(status(n) for n in order)
                cursor = render(text + b"\r\n" + COMPLETE.encode() + b"\r\n", rows, 0)
                self.assertEqual(term.lines(), ["".join(r).rstrip() for r in rows])
                self.assertEqual(term.cursor(), cursor)
                self.check_terminal_state(term)
                for name in names:
                    self.assertEqual(wd.read(name), b"A.ZIP  x y \r\n")
                    self.assertFalse(wd.exists(b"_" + name))

    def test_error_line_escapes_the_name(self):
        # 255 bytes: the longest name a directory holds, so "_" + name is one too many.
        name = b"files.\x1b]0;pwned\x07\xe9" + b"\x1b[2J" * 60
        name = name[:255]
        with Workdir() as wd:
            wd.write(name, b"A.ZIP  x\r\n")
            term, err = run_faulty(wd)
            self.assertEqual(term.exit_code, 3, term.text())
            subject = "".join(chr(b) if 0x20 <= b < 0x7F else "\\x%02X" % b for b in b"_" + name)
            self.assertEqual(err, b"bbsjoin: %s: File name too long\n" % subject.encode())
            report = "Runtime error 003 at %s." % SITES["CreateNewListing"]
            self.assertTrue(term.output.endswith(report.encode() + b"\r\r\n"))
            self.check_terminal_state(term)
            self.assertEqual(wd.read(name), b"A.ZIP  x\r\n")
            self.assertEqual(wd.names(), [name])


if __name__ == "__main__":
    unittest.main()
