"""BBSJOIN.EXE's dry run shows the entries' lines as the Linux build shows them in 80 columns:
each entry's lines as they stand and its joined line, wrapped, a long one cut to its first rows,
"..." and its last row. Small listings made here and the corpus's ASCII listings (skipped when
the corpus is absent), one DOSBox run for all of them."""

import os
import shutil
import tempfile
import unittest

from bbsjoin_dos import Drive, corpus_listings, host_batch, require_program


def words(n, start=0):
    return " ".join("w%03d" % i for i in range(start, start + n))


def listing(*entries):
    """A listing of entries, each a first line and its continuation lines, CR LF ended."""
    return b"".join(("\r\n".join([first] + ["   " + line for line in more]) + "\r\n").encode()
                    for first, *more in entries)


# (area, separator and strip answers, listing): lines at the row's edge and beside it, a
# control byte, an entry longer than its first lines and one just short of that, a line and a
# joined line of more than eight rows (one cut where BBSJOIN.EXE stops keeping a joined line,
# one not), a last line without its line end.
FIXTURES = [
    ("EDGE", "no", "no", listing(("A.ZIP  " + "a" * 61, "b" * 61, "c" * 62),
                                 ("ALONE.ZIP  not joined",),
                                 ("B.ZIP  x\x01y", "z" * 70))),
    ("MANY", "no", "no", listing(("M.ZIP  many",) + tuple("line %d" % i for i in range(12)),
                                 ("E.ZIP  eight",) + tuple("line %d" % i for i in range(7)),
                                 ("S.ZIP  seven",) + tuple("line %d" % i for i in range(6)))),
    ("LONG", "no", "no", listing(("L.ZIP  " + words(140), words(20, 140)),
                                 ("N.ZIP  " + words(100), words(10, 100)),
                                 ("R.ZIP  " + words(90), words(8, 90)))),
    # Longer than the Linux build keeps of a line to be shown (4 KiB): its last row from
    # what it keeps of the line's end.
    ("HUGE", "no", "no", listing(("H.ZIP  " + words(1100), words(30, 1100)))),
    ("SEP", "yes", "yes", listing(("P.ZIP  piped", "| hyphen-", "| ated words"),
                                  ("Q.ZIP  plain", "+ more")) + b"T.ZIP  last\r\n  no end"),
]


def ascii_corpus():
    """(folder, data) of the corpus listings all of whose bytes are printable ASCII or line
    ends, and with no backslash that Linux would double: those both systems show alike."""
    found = []
    for folder, path in corpus_listings():
        with open(path, "rb") as f:
            data = f.read()
        if all(b in (9, 10, 13, 26) or 32 <= b < 127 for b in data) and b"\\" not in data:
            found.append(("C%02d" % len(found), data))
    return found


def entry_lines(text):
    """A dry run's lines of entries: behind their labels, and their further rows."""
    return [line for line in text.replace("\r\n", "\n").split("\n")
            if line.startswith(("  before: ", "  after:  ", " " * 10))]


class EntryLinesTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        require_program()
        cls.cases = [(area, sep, strip, data) for area, sep, strip, data in FIXTURES]
        cls.cases += [(area, "no", "no", data) for area, data in ascii_corpus()]
        cls.drive = Drive()
        cls.host = tempfile.mkdtemp(prefix="e2e-dos-host-")
        commands = []
        for area, sep, strip, data in cls.cases:
            cls.drive.write(area + "\\FILES.BBS", data)
            os.mkdir(os.path.join(cls.host, area))
            with open(os.path.join(cls.host, area, "FILES.BBS"), "wb") as f:
                f.write(data)
            commands.append("BBSJOIN --separator=%s --strip-hyphens=%s --dry-run %s > %s.LOG"
                            % (sep, strip, area, area))
        cls.drive.run(commands)

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()
        shutil.rmtree(cls.host, ignore_errors=True)

    def test_each_listings_entries_show_as_on_linux(self):
        for area, sep, strip, _ in self.cases:
            with self.subTest(area=area):
                code, log = host_batch(self.host, ["--separator=" + sep, "--strip-hyphens=" + strip,
                                                   "--dry-run", area])
                self.assertEqual(code, 0, log)
                expected = entry_lines(log)
                self.assertEqual(entry_lines(self.drive.text(area + ".LOG")), expected)
                if area in [fixture[0] for fixture in FIXTURES]:
                    self.assertTrue(any(line.startswith("  after:  ") for line in expected), log)

    def test_the_fixtures_show_what_they_are_made_for(self):
        # What the comparison above covers: an escape, lines left out, three lines cut to
        # their first rows and last (one joined line cut where BBSJOIN.EXE stops keeping it,
        # one not, a line as it stands) and one of eight rows shown whole, a last line.
        shown = {area: entry_lines(self.drive.text(area + ".LOG")) for area, *_ in FIXTURES}
        self.assertIn("  before: B.ZIP  x\\x01y", shown["EDGE"])
        self.assertIn("  before: ... (6 lines)", shown["MANY"])
        self.assertEqual(shown["LONG"].count(" " * 10 + "..."), 3)
        self.assertEqual(shown["HUGE"][6:8], [" " * 10 + "...", " " * 10 + words(1100)[-68:]])
        n = shown["LONG"].index("  before: N.ZIP  w000 w001 w002 w003 w004 w005 w006 w007 w008 "
                                "w009 w010 w011 w")
        self.assertEqual(shown["LONG"][n + 7], " " * 11 + "w094 w095 w096 w097 w098 w099")
        self.assertEqual(shown["SEP"][-3:], ["  before: T.ZIP  last", "  before:   no end",
                                             "  after:  T.ZIP  last end "])

if __name__ == "__main__":
    unittest.main()
