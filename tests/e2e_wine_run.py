"""bbsjoin.exe under wine at a pseudo-terminal, with wine's own cmd.exe as the command
processor: the dialogue and its editing keys, listings of the corpus rewritten in place,
Ctrl-C at a question, the "Not replaced" check and a failure report; and a batch run over a
tree of areas, without a terminal."""

import os
import subprocess
import unittest

from bbsterm import (BBSJOIN, COMPLETE, CORPUS_DIR, CTRL_C, QUESTION_HYPHENS,
                     QUESTION_SEPARATOR, TITLE, Terminal, Workdir, reference_join,
                     status_line)

# Wine's first start in a prefix is slow, and so is any start on a loaded machine.
TIMEOUT = 120.0
BACKSPACE = b"\x7f"
CTRL_A = b"\x01"
CTRL_F = b"\x06"
CTRL_S = b"\x13"


def wine_environment():
    env = dict(os.environ)
    env.update(WINEDEBUG="-all", DISPLAY="")
    env.pop("COMSPEC", None)  # wine's own: its cmd.exe
    return env


def start(workdir, terminal=None):
    """bbsjoin.exe under wine at a pseudo-terminal (`terminal`: Terminal's size and screen
    arguments)."""
    return Terminal(["wine", BBSJOIN], cwd=workdir.path, env=wine_environment(),
                    **(terminal or {}))


def type_answer(term, question, keys):
    """Waits for `question`, then types `keys` (a list of byte strings, each typed once the
    one before has shown on the screen: wine reads Esc and a key right behind it as Alt+key)
    and Enter."""
    term.wait_for(question.rstrip(), TIMEOUT)
    for chunk in keys:
        shown = len(term.output)
        term.type(chunk)
        term.wait_until(lambda: len(term.output) > shown, f"echo of {chunk!r}", TIMEOUT)
    term.type(b"\r")


def run(workdir, separator_keys, hyphen_keys, terminal=None):
    term = start(workdir, terminal)
    try:
        type_answer(term, QUESTION_SEPARATOR, separator_keys)
        type_answer(term, QUESTION_HYPHENS, hyphen_keys)
        term.wait_exit(TIMEOUT)
    finally:
        term.close()
    return term


def folded(workdir):
    """The directory's files by upper-cased name: cmd.exe's rename gives a listing the
    letter case of the template, as on Windows."""
    return {name.upper(): data for name, data in workdir.snapshot().items()}


class DialogueTest(unittest.TestCase):
    def test_transcript_editing_keys_and_names_in_code_page_437(self):
        listing = b"UTILS.ZIP  Small file-\r\n           | tools\r\nREADME.TXT Read this\r\n"
        # A name that holds a letter beyond ASCII: stored as UTF-8 here, code page 437 byte
        # 0x82 to the program, shown as its own glyph.
        accented = "files.caf\u00e9"
        second = b"A.ZIP  x\r\n  | y-\r\n z\r\n"
        with Workdir({"FILES.BBS": listing, accented: second,
                      "README.TXT": b"not a listing"}) as wd:
            # "n", Backspace, "Y": yes. Ctrl-F copies that "Y", Ctrl-S erases it, "x", Ctrl-A
            # erases the line, "N": no. (Esc cannot be typed alone here: wine's terminal input
            # holds it as the start of an escape sequence.)
            term = run(wd, [b"n", BACKSPACE, b"Y"], [CTRL_F, CTRL_S, b"x", CTRL_A, b"N"],
                       terminal={"screen_before": b"old text on the screen\r\n" * 30})
            self.assertEqual(term.exit_code, 0, term.text())
            want = [TITLE, "", QUESTION_SEPARATOR + "Y", QUESTION_HYPHENS + "N", ""]
            lines = term.lines()
            self.assertEqual(lines[:len(want)], want)
            # In the order the directory search yields them, which is wine's own.
            self.assertEqual(sorted(lines[5:7]),
                             sorted(status_line(name) for name in ("FILES.BBS", accented)))
            self.assertEqual(lines[7:], ["", COMPLETE] + [""] * 16)
            self.assertEqual(folded(wd), {
                b"FILES.BBS": reference_join(listing, True, False),
                os.fsencode(accented).upper(): reference_join(second, True, False),
                b"README.TXT": b"not a listing",
            })

    def test_full_width_line_wraps_at_once(self):
        # A screen exactly as wide as the status line: the cursor moves on at once after its
        # last column, so the line's CR LF leaves an empty line, as on the DOS screen.
        width = len(status_line("FILES.BBS"))
        with Workdir({"FILES.BBS": b"A.ZIP  x\r\n"}) as wd:
            term = run(wd, [b"y"], [b"n"], terminal={"cols": width})
            self.assertEqual(term.exit_code, 0, term.text())
            lines = term.lines()
            at = lines.index(status_line("FILES.BBS"))
            self.assertEqual(lines[at:at + 4], [status_line("FILES.BBS"), "", "", COMPLETE])
            self.assertEqual(lines[:3], [TITLE[:width].rstrip(), TITLE[width:], ""])

    def test_ctrl_c_at_a_question(self):
        with Workdir({"FILES.BBS": b"A.ZIP  x\r\n  | y\r\n"}) as wd:
            before = wd.snapshot()
            term = start(wd)
            try:
                term.wait_for(QUESTION_SEPARATOR.rstrip(), TIMEOUT)
                term.type(b"y")
                term.wait_for(QUESTION_SEPARATOR + "y")
                term.type(CTRL_C)
                term.wait_exit(TIMEOUT)
            finally:
                term.close()
            self.assertEqual(term.exit_code, 255, term.text())
            self.assertEqual(term.lines()[2:4], [QUESTION_SEPARATOR + "y^C", ""])
            self.assertEqual(wd.snapshot(), before)


class BreakWhileWorkingTest(unittest.TestCase):
    def test_ctrl_c_after_the_answers_loses_nothing(self):
        # Ctrl-C typed once the join is under way: wherever it lands (the join, the
        # replacement, the last line), the run ends with ^C and exit code 255, and each
        # listing is whole: old under its name with its new listing complete beside it, or
        # already replaced by the new one.
        head = b"FILE%06d.ZIP  Entry %d, a description that goes on in a second-"
        listing = b"".join((head % (i, i)) + b"\r\n            | line\r\n"
                           for i in range(200000))
        small = b"A.ZIP  x\r\n  | y\r\n"
        with Workdir({"FILES.BBS": listing, "files.new": small}) as wd:
            term = start(wd)
            try:
                type_answer(term, QUESTION_SEPARATOR, [b"y"])
                type_answer(term, QUESTION_HYPHENS, [b"n"])
                term.wait_for("Reformatting", TIMEOUT)
                term.type(CTRL_C)
                term.wait_exit(TIMEOUT)
            finally:
                term.close()
            self.assertEqual(term.exit_code, 255, term.text())
            self.assertIn("^C", term.text())
            self.assertNotIn("Runtime error", term.text())
            files = folded(wd)
            for name, data in ((b"FILES.BBS", listing), (b"FILES.NEW", small)):
                joined = reference_join(data, True, False)
                if files.get(name) == data:
                    self.assertIn(files.get(b"_" + name), (None, joined), name)
                else:
                    self.assertEqual(files.get(name), joined, name)
                    self.assertNotIn(b"_" + name, files)


class CorpusTest(unittest.TestCase):
    def test_listings_rewritten_in_place(self):
        if not os.path.isdir(CORPUS_DIR):
            self.skipTest("no corpus beside the project")
        listings = {}
        for folder in sorted(os.listdir(CORPUS_DIR)):
            path = os.path.join(CORPUS_DIR, folder)
            if os.path.isdir(path):
                for name in os.listdir(path):
                    with open(os.path.join(path, name), "rb") as f:
                        listings["files.c" + folder[:2]] = f.read()
        self.assertGreater(len(listings), 0)
        for separator, strip in ((True, True), (False, False)):
            with self.subTest(separator=separator, strip=strip), Workdir(listings) as wd:
                term = run(wd, [b"y" if separator else b"n"], [b"y" if strip else b"n"])
                self.assertEqual(term.exit_code, 0, term.text())
                self.assertIn(COMPLETE, term.text())
                want = {name.upper().encode(): reference_join(data, separator, strip)
                        for name, data in listings.items()}
                self.assertEqual(folded(wd), want)


class ReplacementTest(unittest.TestCase):
    def test_a_read_only_listing_is_not_replaced(self):
        # Read-only to Windows (no write permission bits): del leaves it, so the rename finds
        # its name taken. The new listing has the old one's attributes, read-only too.
        with Workdir({"FILES.BBS": b"A.ZIP  x\r\n  | y\r\n", "files.new": b"B.ZIP  z\r\n"}) as wd:
            os.chmod(wd.file("FILES.BBS"), 0o444)
            term = run(wd, [b"y"], [b"n"])
            self.assertEqual(term.exit_code, 1, term.text())
            self.assertIn("Not replaced: FILES.BBS (new listing kept as _FILES.BBS)", term.text())
            self.assertNotIn("Not replaced: files.new", term.text())
            self.assertNotIn(COMPLETE, term.text())
            self.assertEqual(folded(wd), {b"FILES.BBS": b"A.ZIP  x\r\n  | y\r\n",
                                          b"_FILES.BBS": b"A.ZIP  x y \r\n",
                                          b"FILES.NEW": b"B.ZIP  z \r\n"})
            self.assertEqual(os.stat(wd.file("_FILES.BBS")).st_mode & 0o222, 0)


class FailureTest(unittest.TestCase):
    def test_new_listing_name_taken_by_a_directory(self):
        with Workdir({"FILES.BBS": b"A.ZIP  x\r\n"}) as wd:
            os.mkdir(wd.file("_FILES.BBS"))
            term = run(wd, [b"y"], [b"n"])
            self.assertEqual(term.exit_code, 5, term.text())
            self.assertIn("Runtime error 005 at 0001:0020.", term.text())
            self.assertRegex(term.text(), r"bbsjoin: _FILES\.BBS: Access (is )?denied")
            self.assertEqual(wd.read("FILES.BBS"), b"A.ZIP  x\r\n")
            self.assertTrue(os.path.isdir(wd.file("_FILES.BBS")))


class NoTerminalTest(unittest.TestCase):
    def test_no_console_ends_at_once(self):
        with Workdir({"FILES.BBS": b"A.ZIP  x\r\n  | y\r\n"}) as wd:
            # Detached by setsid from any controlling terminal, so wine gives it no console.
            done = subprocess.run(["wine", BBSJOIN], cwd=wd.path, env=wine_environment(),
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  start_new_session=True, timeout=TIMEOUT)
            self.assertEqual(done.returncode, 152, done.stderr)
            self.assertEqual(done.stdout, b"Runtime error 152 at 0002:0010.\r\n")
            self.assertTrue(done.stderr.startswith(b"bbsjoin: no terminal: "), done.stderr)
            self.assertEqual(wd.snapshot(), {b"FILES.BBS": b"A.ZIP  x\r\n  | y\r\n"})


class BatchTest(unittest.TestCase):
    def test_recursive_run_without_a_terminal(self):
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        plain = b"GAME.ZIP   A game\n           with lines\n"
        with Workdir() as wd:
            for sub in ("a", os.path.join("b", "sub"), "c"):
                os.makedirs(wd.file(sub))
            wd.write(os.path.join("a", "FILES.BBS"), bars)
            wd.write(os.path.join("b", "sub", "files.new"), plain)
            wd.write(os.path.join("c", "readme.txt"), b"not a listing")
            done = subprocess.run(["wine", BBSJOIN, "--separator=yes", "--strip-hyphens=yes",
                                   "--recursive", "."],
                                  cwd=wd.path, env=wine_environment(), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=TIMEOUT)
            log = done.stdout.decode(errors="replace")
            self.assertEqual(done.returncode, 0, log + done.stderr.decode(errors="replace"))
            self.assertIn("Summary: 2 directories, 2 listings joined", log)
            # Windows' own line end and separator, the separator never doubled.
            self.assertIn("\r\nDirectory: b\\sub\r\n", log)
            self.assertNotIn("\n", log.replace("\r\n", ""))
            found = {}
            for top, _, names in os.walk(wd.path):
                for name in names:
                    with open(os.path.join(top, name), "rb") as f:
                        found[os.path.relpath(os.path.join(top, name), wd.path).upper()] = f.read()
            self.assertEqual(found, {
                os.path.join("A", "FILES.BBS"): reference_join(bars, True, True),
                os.path.join("B", "SUB", "FILES.NEW"): reference_join(plain, True, True),
                os.path.join("C", "README.TXT"): b"not a listing",
            })

    def test_dry_run_log_shows_code_page_listings_in_utf8(self):
        # A redirected log is UTF-8, whatever the console's code page: a code page 437
        # listing's box bars as box bars, a code page 866 one's Russian with --codepage=866.
        if not os.path.isdir(CORPUS_DIR):
            self.skipTest("no corpus at " + CORPUS_DIR)
        cases = [("24-ebl-packing-ctrlz", "PACKING.LST", [], "\u2500" * 20),
                 ("07-cp866-pipe", "files.bbs", ["--codepage=866"], "Откройте терминал")]
        for folder, name, args, shown in cases:
            with self.subTest(folder=folder), Workdir() as wd:
                with open(os.path.join(CORPUS_DIR, folder, name), "rb") as f:
                    wd.write("FILES.BBS", f.read())
                done = subprocess.run(["wine", BBSJOIN, "--separator=yes", "--strip-hyphens=no",
                                       "--dry-run", *args, "."],
                                      cwd=wd.path, env=wine_environment(),
                                      stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=TIMEOUT)
                self.assertEqual(done.returncode, 0, done.stderr)
                log = done.stdout.decode("utf-8")
                self.assertIn(shown, log)
                self.assertNotIn("\\x", log)
                self.assertTrue(all(c >= " " or c in "\r\n" for c in log), log)

    def batch(self, wd, args, comspec):
        # Wine's registry gives every process its own COMSPEC, whatever the Unix environment
        # holds: set inside, by cmd.exe, which hands on bbsjoin.exe's exit code.
        program = "Z:" + os.path.abspath(BBSJOIN).replace("/", "\\")
        line = "set COMSPEC=%s&& %s --separator=yes --strip-hyphens=yes %s" % (
            comspec, program, " ".join(args))
        done = subprocess.run(["wine", "cmd", "/c", line], cwd=wd.path, env=wine_environment(),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        return done, done.stdout.decode(errors="replace").replace("\r\n", "\n")

    def test_a_command_processor_that_cannot_start_is_named_with_its_reason(self):
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        with Workdir() as wd:
            wd.write("FILES.BBS", bars)
            done, log = self.batch(wd, ["."], "C:\\nonexistent\\cmd.exe")
            self.assertEqual(done.returncode, 1, log)
            lines = log.split("\n")
            not_replaced = "Not replaced: FILES.BBS (new listing kept as _FILES.BBS)"
            self.assertIn(not_replaced, lines, "%s\nstderr: %r" % (log, done.stderr))
            at = lines.index(not_replaced)
            # The path as Windows writes it: a lone backslash is never doubled.
            self.assertRegex(lines[at - 1], r'^Command processor not started: '
                             r'"C:\\nonexistent\\cmd\.exe" \(error 00[23]: .+\)$')
            self.assertEqual(folded(wd)[b"FILES.BBS"], bars)


if __name__ == "__main__":
    unittest.main()
