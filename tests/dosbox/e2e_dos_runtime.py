"""The MS-DOS run-time and the DOSBox test helpers, under DOSBox: HELLO.COM's start-up, exit
codes, heap and failure report; KEYS.COM's keys as programs read them; SCREEN.COM's copy of the
screen; TRAP.COM's critical errors and keys in the middle of a program's calls. Needs the dos
preset's build (BBSJOIN_DOS_BUILD_DIR)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import dosbox  # noqa: E402

BUILD = os.environ["BBSJOIN_DOS_BUILD_DIR"]


def lines(path):
    return dosbox.read_text(path).split("\r\n")


class Drive:
    """One DOSBox run of `commands` in a fresh C: drive; files written there stay readable."""

    def __init__(self, commands, files=None):
        self._dir = tempfile.TemporaryDirectory(prefix="e2e-dos-")
        self.c = self._dir.name
        for name, data in (files or {}).items():
            with open(os.path.join(self.c, name), "wb") as f:
                f.write(data)
        self.result = dosbox.run(commands, self.c, BUILD, timeout=120)

    def lines(self, name):
        path = os.path.join(self.c, name)
        if not os.path.exists(path):
            raise AssertionError("%s was not written; DOSBox said:\n%s" % (name, self.result.log))
        return lines(path)

    def close(self):
        self._dir.cleanup()


class HelloTest(unittest.TestCase):
    CODES = [0, 1, 42, 200, 255]

    @classmethod
    def setUpClass(cls):
        commands = ["HELLO %d word%d > OUT%d.TXT" % (code, i, i) for i, code in enumerate(cls.CODES)]
        commands += ["HELLO /dirty", "HELLO 7 > CLEAN.TXT", "HELLO /oom > OOM.TXT",
                     "HELLO 3 first second third > WORDS.TXT", "HELLO /bytes > BYTES.TXT",
                     "LINES > LINES.TXT"]
        cls.drive = Drive(commands)

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()

    def test_exit_codes_and_output(self):
        codes = self.drive.result.codes
        for i, code in enumerate(self.CODES):
            with self.subTest(code=code):
                self.assertEqual(codes[i], code)
                out = self.drive.lines("OUT%d.TXT" % i)
                self.assertEqual(out[0], "Hello from DOS.")
                self.assertIn("tail=[ %d word%d]" % (code, i), out)
                self.assertIn("constructor=ran", out)
                self.assertIn("heap=balanced", out)
                self.assertEqual(out[-1], "")  # every line ends with CR LF

    def test_bss_is_cleared_over_a_previous_programs_leftovers(self):
        # /dirty fills HELLO's .bss and a spot of its heap; the next HELLO loads at the same
        # place: the leftover in the heap shows the memory was dirty, .bss must still be zero.
        self.assertEqual(self.drive.result.codes[len(self.CODES) + 1], 7)
        out = self.drive.lines("CLEAN.TXT")
        self.assertIn("leftover=seen", out)
        self.assertIn("bss=zero", out)

    def test_out_of_memory_is_runtime_error_203(self):
        self.assertEqual(self.drive.result.codes[len(self.CODES) + 2], 203)
        self.assertEqual(self.drive.lines("OOM.TXT"), ["Runtime error 203 at 0000:0000.", ""])

    def test_strings_and_vectors_over_the_heap(self):
        out = self.drive.lines("WORDS.TXT")
        self.assertIn("words=third,second,first,3", out)
        self.assertIn("heap=balanced", out)

    def test_string_instruction_routines_match_the_byte_loops(self):
        # 8 sources x 8 destinations x 25 counts x 9 checks, and 4 strlen's per source.
        self.assertEqual(self.drive.lines("BYTES.TXT")[0], "bytes=%d wrong=0 df=clear" % (8 * 8 * 25 * 9 + 8 * 4))

    def test_the_joiners_386_searches_match_the_byte_loops(self):
        # LINES.COM runs the line-end searches, counted runs and copy of BBSJOIN.EXE's join over
        # every special byte at every place and alignment, and over random blocks.
        out = self.drive.lines("LINES.TXT")
        self.assertRegex(out[0], r"^cases=\d{6,} wrong=0$", "\n".join(out))
        self.assertEqual(self.drive.result.codes[len(self.CODES) + 5], 0)


# Keys in KEYS.COM's notation and the character and scan code a keyboard gives for each.
KEY_TABLE = [
    ("a", 0x61, 0x1E), ("Z", 0x5A, 0x2C), ("1", 0x31, 0x02), ("-", 0x2D, 0x0C),
    ("{Enter}", 0x0D, 0x1C), ("{Esc}", 0x1B, 0x01), ("{Bksp}", 0x08, 0x0E),
    ("{Tab}", 0x09, 0x0F), ("{Space}", 0x20, 0x39), ("{^C}", 0x03, 0x2E),
    ("{^S}", 0x13, 0x1F), ("{^A}", 0x01, 0x1E), ("{^D}", 0x04, 0x20), ("{^F}", 0x06, 0x21),
    ("{^Z}", 0x1A, 0x2C), ("{Up}", 0x00, 0x48), ("{Left}", 0x00, 0x4B), ("{F1}", 0x00, 0x3B),
    ("{F10}", 0x00, 0x44), ("{E0:48}", 0xE0, 0x48), ("{7C:2B}", 0x7C, 0x2B),
]
END = (".", 0x2E, 0x34)  # HELLO /bios and /dos read up to this key


def bios_read(char, scan):
    """What int 16h AH=00h gives for a key: the grey keys' E0 reads as 00 there."""
    return (0 if char == 0xE0 and scan != 0 else char), scan


def dos_reads(char, scan):
    """What DOS's character input gives for a key: an extended key is 00, then its scan code."""
    char, scan = bios_read(char, scan)
    return [char] if char != 0 else [0, scan]


def chunks(table, size):
    return [table[i:i + size] for i in range(0, len(table), size)]


class KeysTest(unittest.TestCase):
    # Groups of up to 14 keys and the '.' that ends the reading: the buffer holds 15.
    GROUPS = chunks(KEY_TABLE, 14)

    @classmethod
    def setUpClass(cls):
        commands = []
        for i, group in enumerate(cls.GROUPS):
            typed = "".join(k[0] for k in group) + END[0]
            commands += ["KEYS " + typed, "HELLO /bios > BIOS%d.TXT" % i]
            commands += ["KEYS " + typed, "HELLO /dos > DOS%d.TXT" % i]
        commands += ["KEYS hx{Bksp}i{Enter}", "HELLO /line > LINE.TXT"]
        # 16 keys: one too many for the buffer; the first 15 are still typed.
        cls.overflow = "abcdefghijklmn.p"
        commands += ["KEYS " + cls.overflow, "HELLO /bios > FULL.TXT"]
        commands += ["KEYS ab{Nope}.", "KEYS zz{^C.", "KEYS q.", "HELLO /bios > AFTERBAD.TXT"]
        cls.drive = Drive(commands)

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()

    def test_bios_reads_every_key_with_its_scan_code(self):
        for i, group in enumerate(self.GROUPS):
            expected = " ".join("%02X:%02X" % bios_read(c, s) for _, c, s in group + [END])
            self.assertEqual(self.drive.lines("BIOS%d.TXT" % i)[0], "keys=" + expected)

    def test_dos_reads_the_characters_and_ctrl_c_raises_no_break(self):
        # DOSBox's DOS hands Ctrl-C from the BIOS buffer over as character 03, without int 23h.
        for i, group in enumerate(self.GROUPS):
            expected = " ".join("%02X" % b for _, c, s in group + [END] for b in dos_reads(c, s))
            out = self.drive.lines("DOS%d.TXT" % i)
            self.assertEqual(out[0], "keys=" + expected)
            self.assertEqual(out[1], "breaks=0")

    def test_dos_line_input_edits_with_typed_keys(self):
        self.assertIn("line=[hi]", self.drive.lines("LINE.TXT"))

    def test_a_full_buffer_fails_after_fifteen_keys(self):
        codes = self.drive.result.codes
        self.assertEqual(codes[len(self.GROUPS) * 4 + 2], 2)
        # The 15th key is the '.' that ends the reading; a 16th typed would be read by the
        # next HELLO (AFTERBAD.TXT).
        out = self.drive.lines("FULL.TXT")[0]
        self.assertEqual([key[:2] for key in out[5:].split()],
                         ["%02X" % ord(c) for c in self.overflow[:15]])

    def test_bad_notation_types_nothing(self):
        codes = self.drive.result.codes
        base = len(self.GROUPS) * 4 + 4
        self.assertEqual(codes[base:base + 3], [1, 1, 0])
        self.assertEqual(self.drive.lines("AFTERBAD.TXT")[0], "keys=71:10 2E:34")


class ScreenTest(unittest.TestCase):
    SHOWN = [b"first row", b"  indented with trailing blanks   ", b"",
             b"box bar \xB3 and block \xDB", b"x" * 100]
    LAST = b"no line end"

    @classmethod
    def setUpClass(cls):
        text = b"".join(line + b"\r\n" for line in cls.SHOWN) + cls.LAST
        cls.drive = Drive(["cls", "type SHOW.TXT", "SCREEN S.TXT"], {"SHOW.TXT": text})

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()

    def expected_rows(self):
        rows = []
        for line in self.SHOWN + [self.LAST]:
            text = line.decode("cp437")
            while len(text) > 80:  # a long line wraps onto the next row
                rows.append(text[:80])
                text = text[80:]
            rows.append(text.rstrip(" "))
        return rows

    def test_rows_are_the_text_shown(self):
        out = self.drive.lines("S.TXT")
        self.assertEqual(self.drive.result.codes[2], 0)
        rows = out[1:-1]
        self.assertEqual(len(rows), 25)
        expected = self.expected_rows()
        self.assertEqual(rows[:len(expected)], expected)
        self.assertEqual(rows[len(expected):], [""] * (25 - len(expected)))

    def test_cursor_is_after_the_last_character(self):
        out = self.drive.lines("S.TXT")
        expected = self.expected_rows()
        self.assertEqual(out[0], "cursor %d %d" % (len(expected) - 1, len(self.LAST)))


class TrapTest(unittest.TestCase):
    """TRAP.COM, armed on the N-th call of one function, acts once on that call and disarms;
    HELLO shows what its own calls and handlers saw."""

    # (name, TRAP's arguments, HELLO's probe, HELLO's lines, TRAP status's start)
    TABLE = [
        # The create fails with error 83 after int 24h: AH 3Fh (write, Fail allowed), DI 2.
        ("CREATE", "21 3C 1 crit 2", "/write X.TXT",
         ["create=error 83", "int24=1 ax=3F02 di=0002"], "fired=1 armed=0 answer=03"),
        # Writes to handles 5 and up only: the write to the file, not the console's.
        ("WRITE", "21 40 1 crit 12", "/write Y.TXT",
         ["create=ok", "write=error 83 bytes=0", "close=ok", "int24=1 ax=3F02 di=000C"],
         "fired=1 armed=0 answer=03"),
        # A call that never comes: nothing happens, the trap stays armed.
        ("LATER", "21 40 2 crit 0", "/write Z.TXT",
         ["create=ok", "write=ok bytes=9", "close=ok", "int24=0 ax=0000 di=0000"],
         "fired=0 armed=1 answer=FF"),
        # A Ctrl-C typed while the first key is read through the BIOS comes after that key.
        ("KEY", "16 00 1 ctrlc", "/bios", ["keys=61:1E 03:2E"], "fired=1 armed=0 answer=FF"),
    ]

    @classmethod
    def setUpClass(cls):
        commands = []
        for name, arguments, probe, _, _ in cls.TABLE:
            if probe == "/bios":
                commands.append("KEYS a")
            commands += ["TRAP " + arguments, "HELLO %s > %s.OUT" % (probe, name),
                         "TRAP status > %s.TRP" % name]
        commands += ["TRAP off", "TRAP status > OFF.TRP", "TRAP 21 3C 0 crit 0"]
        cls.drive = Drive(commands)

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()

    def test_each_trap_acts_on_its_call_once(self):
        for name, _, _, hello, status in self.TABLE:
            with self.subTest(case=name):
                self.assertEqual(self.drive.lines(name + ".OUT"), hello + [""])
                self.assertRegex(self.drive.lines(name + ".TRP")[0],
                                 "^" + status + r" calls=\d+$")

    def test_off_disarms_and_a_malformed_command_fails(self):
        self.assertRegex(self.drive.lines("OFF.TRP")[0], r"^fired=\d+ armed=0 ")
        self.assertEqual(self.drive.result.codes[-3:], [0, 0, 1])


if __name__ == "__main__":
    unittest.main()
