"""The dry run as a sysop reads it, on real listings of every code page (the corpus, skipped
when it is absent): text shown as the system shows it (UTF-8 under a UTF-8 locale, a code
page's characters for a line that is no UTF-8, escaped without one, never a byte that acts on
the terminal), each changed entry's joined line whole, and the words the join drops counted;
a real run in separator mode warns of them and joins all the same."""

import os
import pty
import re
import shutil
import subprocess
import tempfile
import unittest

from bbsterm import (BBSJOIN, CORPUS_DIR, SOURCE_DIR, TIMEOUT, LETTERS_437, environment,
                     reference_data)
from bbsterm import reference_join

LABEL = 10  # "  before: " and "  after:  "
ROWS = 8


def corpus(folder, name):
    with open(os.path.join(CORPUS_DIR, folder, name), "rb") as f:
        return f.read()


def lines_of(data):
    """The data's lines without line ends and trailing blanks, as the join reads them."""
    data = reference_data(data)
    return [line.rstrip(b" ") for line in re.split(rb"\r\n|\r|\n", data)][
        :None if not data or data[-1:] not in b"\r\n" else -1]


class PreviewTest(unittest.TestCase):
    def setUp(self):
        if not os.path.isdir(CORPUS_DIR):
            self.skipTest("no corpus at " + CORPUS_DIR)
        self.root = tempfile.mkdtemp(prefix="bbsjoin-preview-")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def area(self, folder, name, as_name="FILES.BBS"):
        """A directory holding the corpus listing as `as_name`; returns its path and bytes."""
        path = os.path.join(self.root, folder)
        os.makedirs(path, exist_ok=True)
        data = corpus(folder, name)
        with open(os.path.join(path, as_name), "wb") as f:
            f.write(data)
        return path, data

    def dry_run(self, path, *args, locale="C.UTF-8"):
        r = subprocess.run([BBSJOIN, "--dry-run", *args, path], env=environment(locale=locale),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def check_harmless(self, out):
        """Only the line ends act: no other control byte, no C1 control, no line or paragraph
        separator and no direction override reaches the log."""
        text = out.decode("utf-8")  # raises on anything that is no UTF-8
        acting = re.compile("[\x00-\x09\x0b-\x1f\x7f-\x9f\u061c\u200e\u200f\u2028-\u202e"
                            "\u2066-\u2069]")
        self.assertIsNone(acting.search(text), acting.search(text))
        return text.splitlines()

    def test_each_code_page_as_the_system_shows_it(self):
        cases = [
            # (folder, file, arguments, text that must show, text that must not)
            ("20-allfix-wildcat-list", "BFDSLIST.TXT", ["--separator=no", "--strip-hyphens=yes"],
             "\u2551", "\\xBA"),                                      # CP437 bars
            ("07-cp866-pipe", "files.bbs", ["--separator=yes", "--strip-hyphens=no",
                                            "--codepage=866"], "Откройте терминал", "\\x"),
            # Without --codepage a line that is no UTF-8 is read as code page 437.
            ("07-cp866-pipe", "files.bbs", ["--separator=yes", "--strip-hyphens=no"],
             "\u00c4\u0393\u00ac\u03b1", "Откройте"),
            ("15-zx-utf8-tree", "files.bbs", ["--separator=no", "--strip-hyphens=no"],
             "\u2502         \u251c\u2500\u2500 nmc.asm", "\\x"),     # UTF-8 as it is
            ("20-allfix-wildcat-list", "BFDSLIST.TXT", ["--separator=no", "--strip-hyphens=no",
                                                         "--codepage=437"], "\u2551", "\\x"),
        ]
        for folder, name, args, shown, not_shown in cases:
            with self.subTest(folder=folder, args=args):
                path, _ = self.area(folder, name)
                text = "\n".join(self.check_harmless(self.dry_run(path, *args)))
                self.assertIn(shown, text)
                self.assertNotIn(not_shown, text)
                # Without a UTF-8 locale every byte from 0x80 up is escaped.
                plain = self.dry_run(path, *args, locale="C")
                self.assertTrue(all(b == 0x0A or 0x20 <= b < 0x7F for b in plain))
                self.assertIn(b"\\x", plain)

    def test_the_joined_line_shows_whole_and_its_end_always(self):
        # Column-aligned listings: the joined part lies far right of the entry line.
        for folder, name in (("01-bfds-aligned-cont", "FILES.BBS"),
                             ("21-bfds-lst-table", "BFDS.LST"),
                             ("15-zx-utf8-tree", "files.bbs")):
            with self.subTest(folder=folder):
                path, data = self.area(folder, name)
                out = self.check_harmless(
                    self.dry_run(path, "--separator=no", "--strip-hyphens=no"))
                joined = reference_join(data, False, False).decode("utf-8", "replace")
                joined_lines = joined.split("\r\n")
                blocks, at = [], 0
                while True:
                    starts = [i for i in range(at, len(out)) if out[i].startswith("  after:  ")]
                    if not starts:
                        break
                    rows, i = [out[starts[0]][LABEL:]], starts[0] + 1
                    while i < len(out) and out[i].startswith(" " * LABEL):
                        rows.append(out[i][LABEL:])
                        i += 1
                    blocks.append(rows)
                    at = i
                self.assertIn(len(blocks), (1, 2, 3), out)
                for rows in blocks:
                    self.assertLessEqual(len(rows), ROWS)
                    self.assertTrue(all(len(row) <= 80 - LABEL - 2 for row in rows), rows)
                    if "..." in rows:
                        head, last = "".join(rows[:rows.index("...")]), rows[-1]
                        self.assertTrue(any(j.startswith(head) and j.endswith(last)
                                            for j in joined_lines), rows)
                    else:
                        self.assertIn("".join(rows), joined_lines)

    def test_the_words_a_join_drops_are_counted(self):
        path, data = self.area("01-bfds-aligned-cont", "FILES.BBS")
        # By the rules: behind the first entry, continuation lines of two or more words lose
        # their first word; those whose first word is no one-byte separator are counted apart.
        worded, plain, seen = 0, [], False
        for number, line in enumerate(lines_of(data), 1):
            if line and line[:1] != b" ":
                seen = True
                continue
            words = line.split()
            if seen and len(words) >= 2:
                worded += 1
                if len(words[0]) != 1 or words[0][0] in LETTERS_437:
                    plain.append((number, words[0].decode("ascii", "replace")))
        self.assertGreater(len(plain), 0)
        out = self.check_harmless(self.dry_run(path, "--separator=yes", "--strip-hyphens=no"))
        dropped = [line for line in out if line.startswith("  First words dropped: ")]
        self.assertEqual(len(dropped), 1, out)
        self.assertTrue(dropped[0].startswith("  First words dropped: %d continuation lines ("
                                              % worded), dropped)
        self.assertTrue(dropped[0].endswith("other words %d, first \"%s\" at line %d)"
                                            % (len(plain), plain[0][1], plain[0][0])), dropped)
        # The run says so, and still does what it was told.
        r = subprocess.run([BBSJOIN, "--separator=yes", "--strip-hyphens=no", path],
                           env=environment(locale="C.UTF-8"), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=TIMEOUT)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Drops words: FILES.BBS (%d continuation lines lose a word that is no "
                      "separator; first \"%s\" at line %d)" % (len(plain), plain[0][1],
                                                                plain[0][0]),
                      r.stdout.decode().splitlines())
        with open(os.path.join(path, "FILES.BBS"), "rb") as f:
            self.assertEqual(f.read(), reference_join(data, True, False))

    def test_a_listing_without_entry_lines_is_refused_with_its_reason(self):
        path, _ = self.area("24-ebl-packing-ctrlz", "PACKING.LST")
        r = subprocess.run([BBSJOIN, "--dry-run", "--separator=auto", "--strip-hyphens=no", path],
                           env=environment(locale="C.UTF-8"), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=TIMEOUT)
        self.assertEqual(r.returncode, 11, r.stderr)
        self.assertIn(b"begins an entry, not a listing; nothing was replaced", r.stderr)


MARK, END = b"\x1b[1;31m", b"\x1b[m"


# The listing of the documents' example: a code page 437 bar (0xB3), and a line without one.
EXAMPLE = (b"DOOM19S.ZIP  Shareware episode of the classic,\r\n"
           b"             \xb3 needs a 386 and 4 MB of memory\r\n"
           b"CHESS.ZIP    A chess\r\n"
           b"             game for two, with a clock\r\n")


class DocumentedExampleTest(unittest.TestCase):
    """The dry run that --help, the README and the manual show is what the program writes."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="bbsjoin-example-")
        os.mkdir(os.path.join(self.root, "files"))
        with open(os.path.join(self.root, "files", "FILES.BBS"), "wb") as f:
            f.write(EXAMPLE)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def run_bbsjoin(self, *args, locale="C.UTF-8"):
        r = subprocess.run([BBSJOIN, *args], cwd=self.root, env=environment(locale=locale),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.decode("utf-8").split("\n")

    def real(self, locale="C.UTF-8"):
        lines = self.run_bbsjoin("--separator=yes", "--strip-hyphens=no", "--dry-run", "files",
                                 locale=locale)
        self.assertEqual(lines[0], "Directory: files")
        self.assertTrue(lines[-2].startswith("Summary (dry run):"), lines)
        return lines[1:-2]

    def assert_holds(self, lines, block, where):
        at = lines.index(block[0]) if block[0] in lines else -1
        self.assertEqual(lines[at:at + len(block)], block, where)

    def test_help_readme_and_manual_show_a_real_dry_run(self):
        for locale in ("C.UTF-8", "C"):
            with self.subTest(locale=locale):
                # Without a UTF-8 locale the bar is shown escaped, in the help as in the log.
                real = self.real(locale)
                self.assertEqual("\\xB3" in real[3], locale == "C", real)
                self.assert_holds(self.run_bbsjoin("--help", locale=locale), real, "--help")
        real = self.real()
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
            readme = [line[4:] for line in f.read().split("\n")]
        self.assert_holds(readme, real, "README.md")
        with open(os.path.join(SOURCE_DIR, "man", "bbsjoin.1"), encoding="utf-8") as f:
            manual = [line.replace("\\(br", "\u2502").replace("\\ ", " ")
                      for line in f.read().split("\n")]
        self.assert_holds(manual, real, "bbsjoin.1")


class ColourTest(unittest.TestCase):
    """The words a join drops and the hyphens it takes off, marked in the before: lines when
    the log goes to a terminal that takes colour, or when asked for; never in a pipe or a
    file, nor under NO_COLOR."""

    LISTING = (b"A.ZIP  one-\r\n-\r\n  | two-\r\n  | three\r\n"
               b"B.ZIP  x\r\n  plain words\r\n  | y-\r\n")

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="bbsjoin-colour-")
        with open(os.path.join(self.root, "FILES.BBS"), "wb") as f:
            f.write(self.LISTING)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def dry_run(self, *args, terminal=False, **env):
        argv = [BBSJOIN, "--separator=yes", "--strip-hyphens=yes", "--dry-run", *args, "."]
        environ = dict(environment(), TERM="xterm")
        environ.pop("NO_COLOR", None)
        environ.update(env)
        if not terminal:
            return subprocess.run(argv, cwd=self.root, env=environ, stdout=subprocess.PIPE,
                                  timeout=TIMEOUT).stdout
        main, side = pty.openpty()
        try:
            proc = subprocess.Popen(argv, cwd=self.root, env=environ, stdout=side)
            os.close(side)
            out = b""
            while True:
                try:
                    chunk = os.read(main, 4096)
                except OSError:  # the terminal's other side closed with the program
                    break
                if not chunk:
                    break
                out += chunk
            self.assertEqual(proc.wait(timeout=TIMEOUT), 0)
        finally:
            os.close(main)
        return out.replace(b"\r\n", b"\n")

    def test_marked_where_the_join_drops(self):
        marked = [
            b"  before: A.ZIP  one" + MARK + b"-" + END,
            b"  before: " + MARK + b"-" + END,
            b"  before:   " + MARK + b"|" + END + b" two" + MARK + b"-" + END,
            b"  before:   " + MARK + b"|" + END + b" three",
            b"  after:  A.ZIP  onetwothree ",
            b"  before: B.ZIP  x",
            b"  before:   " + MARK + b"plain" + END + b" words",
            b"  before:   " + MARK + b"|" + END + b" y-",  # the entry's last line keeps it
            b"  after:  B.ZIP  x words y- ",
        ]
        for args, env in (([], {}), (["--color=auto"], {"NO_COLOR": ""})):
            with self.subTest(args=args, env=env):
                out = self.dry_run(*args, terminal=True, **env).split(b"\n")
                at = out.index(b"  Hyphens taken off: 2 (each glues two lines)")
                self.assertEqual(out[at + 1:at + 10], marked)
        always = self.dry_run("--color=always").split(b"\n")
        self.assertIn(marked[2], always)

    def test_none_in_a_pipe_a_dumb_terminal_or_under_no_color(self):
        for args, terminal, env in (([], False, {}), ([], True, {"NO_COLOR": "1"}),
                                    ([], True, {"TERM": "dumb"}),
                                    (["--color=never"], True, {})):
            with self.subTest(args=args, terminal=terminal, env=env):
                out = self.dry_run(*args, terminal=terminal, **env)
                self.assertIn(b"  before:   | two-", out)
                self.assertNotIn(b"\x1b", out)


if __name__ == "__main__":
    unittest.main()
