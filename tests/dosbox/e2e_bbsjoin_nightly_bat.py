"""README.TXT against the program: its nightly batch file, taken from README.TXT as it stands
and run by DOSBox's COMMAND.COM (BBSJOIN writes JOIN.LOG itself with --log, reasons included,
and a program that DOS never started, for too little memory by LOADFIX, leaves no log, which
the batch file's guard reports although the errorlevel is 0), and the log lines it quotes, each
compared with what BBSJOIN.EXE writes for the same listing."""

import os
import re
import unittest

from bbsjoin_dos import SOURCE, Drive, host_join, require_program
import sysop_guide  # noqa: E402 (tests/, on the path by bbsjoin_dos)

LISTING = b"ONE.ZIP  An entry with a hyph-\r\n       | enated word\r\nTWO.ZIP  Another\r\n"
ZIP = b"PK\x03\x04\x14\x00\x00\x00\x08\x00" + bytes(range(256)) * 4
README = os.path.join(SOURCE, "packaging", "dos", "README.TXT")


def readme_lines():
    return sysop_guide.lines(README, "latin-1")


def readme_example(start, count):
    return sysop_guide.example(readme_lines(), start, count)


def nightly_bat():
    """The batch file of README.TXT's section 5 with CR LF. DOSBox cannot redirect a batch
    file's output, so each verdict it ECHOes goes into C:\\VERDICT.TXT."""
    bat = [line + " >> C:\\VERDICT.TXT" if line.startswith("ECHO ") else line
           for line in sysop_guide.batch_file(readme_lines())]
    return "\r\n".join(bat) + "\r\n"


def counts_pattern(line):
    """A pattern for `line` with each of its numbers standing for any number."""
    return "^" + re.sub(r"\d+", lambda m: r"\d+", re.escape(line)) + "$"


class NightlyBatchFileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_program()

    def run_nightly(self, bat):
        with Drive() as d:
            d.write("BBS\\FILES\\GAMES\\FILES.BBS", LISTING)
            d.write("BBS\\FILES\\UTILS\\FILES.BBS", LISTING)
            d.write("BBS\\FILES\\UTILS\\FILES.ZIP", ZIP)
            d.write("BBS\\NIGHTLY.BAT", bat.encode("ascii"))
            d.run(["CALL C:\\BBS\\NIGHTLY.BAT"])
            screen = d.text("VERDICT.TXT").split("\r\n")
            log = d.text("BBS\\JOIN.LOG") if os.path.exists(d.path("BBS\\JOIN.LOG")) else None
            return screen, log, d.read("BBS\\FILES\\GAMES\\FILES.BBS"), \
                d.read("BBS\\FILES\\UTILS\\FILES.BBS")

    def test_the_log_holds_every_line_and_the_batch_file_names_the_failure(self):
        screen, log, games, utils = self.run_nightly(nightly_bat())
        self.assertIsNotNone(log, screen)
        self.assertTrue(log.endswith("\r\n"))
        lines = log.split("\r\n")[:-1]
        self.assertEqual(lines[0], "Directory: FILES\\GAMES")
        at = lines.index("Directory: FILES\\UTILS")
        self.assertEqual(lines[at + 1], "bbsjoin: FILES\\UTILS\\FILES.ZIP: appears to be a ZIP "
                         "archive, not a listing; nothing was replaced")
        self.assertRegex(lines[at + 2], r"^Runtime error 011 at [0-9A-F]{4}:[0-9A-F]{4}\.$")
        self.assertRegex(lines[-1], r"^Summary: 2 directories, 1 listings joined, .* 1 failures$")
        # README.TXT's examples of a failure and of the summary, as the log has them.
        self.assertEqual(lines[at:at + 3], [readme_example("Directory: FILES\\UTILS", 1),
                                            readme_example("bbsjoin: FILES\\UTILS", 2),
                                            readme_example("Runtime error 011", 1)])
        self.assertRegex(lines[-1], counts_pattern(readme_example("Summary: 3 directories", 2)))
        self.assertEqual(
            screen, ["An area failed: see the lines above \"Runtime error\" in JOIN.LOG", ""])
        self.assertEqual(games, host_join(LISTING, True, False))
        self.assertEqual(utils, LISTING)

    def test_a_program_that_never_started_is_told_by_the_missing_log(self):
        bat = nightly_bat()
        self.assertEqual(bat.count("\r\nBBSJOIN "), 1)
        screen, log, games, _ = self.run_nightly(
            bat.replace("\r\nBBSJOIN ", "\r\nLOADFIX -510 BBSJOIN "))
        self.assertIsNone(log)
        self.assertEqual(
            screen, ["BBSJOIN did not run at all (not enough memory?): see README.TXT", ""])
        self.assertEqual(games, LISTING)


class ReadmeExamplesTest(unittest.TestCase):
    """The log lines README.TXT shows for a listing it describes, against BBSJOIN.EXE's."""

    # Line 5 alone has no separator word: README.TXT's listing behind its ambiguity example.
    AMBIGUOUS = (b"A.ZIP  one\r\n  | two words\r\n  | three words\r\nB.ZIP  x\r\n"
                 b"  for DOS and OS/2, with some tools\r\n  | four words\r\n")
    # "With --separator=yes on a listing without marks".
    GAME = b"GAME.ZIP   A board\r\n           game for two\r\n"
    # Separator words of two kinds: the second "Drops words:" example.
    DIFFER = (b"A.ZIP  one\r\n  | two words\r\n  + three words\r\nB.ZIP  x\r\n"
              b"  | four words\r\n")

    @classmethod
    def setUpClass(cls):
        require_program()
        with Drive() as d:
            d.write("AMBIG\\FILES.BBS", cls.AMBIGUOUS)
            d.write("DRY\\FILES.BBS", cls.GAME)
            d.write("DIFFER\\FILES.BBS", cls.DIFFER)
            d.run(["BBSJOIN --separator=auto --strip-hyphens=no --dry-run AMBIG > AMBIG.LOG",
                   "BBSJOIN --separator=yes --strip-hyphens=no --dry-run DRY > DRY.LOG",
                   "BBSJOIN --separator=yes --strip-hyphens=no DIFFER > DIFFER.LOG"])
            cls.ambiguous = d.text("AMBIG.LOG").split("\r\n")
            cls.dry = d.text("DRY.LOG").split("\r\n")
            cls.differ = d.text("DIFFER.LOG").split("\r\n")

    def test_the_ambiguity_example(self):
        self.assertEqual(self.ambiguous[1], readme_example("Ambiguous separator:", 3))

    def test_the_tables_of_the_two_questions(self):
        sysop_guide.check_question_tables(self, readme_lines(), host_join)

    def test_the_dry_run_example(self):
        self.assertEqual(self.dry[1], readme_example("Would join:", 2))
        # The run's warning, as the section on --separator=yes shows it first.
        self.assertEqual(self.dry[2], readme_example("Drops words:", 2))
        # The entry's lines before and after, README.TXT's next three lines (its indent gone).
        lines = readme_lines()
        at = next(i for i, line in enumerate(lines) if line.strip().startswith("before: GAME"))
        self.assertEqual([line.rstrip() for line in self.dry[3:6]],
                         [line[4:] for line in lines[at:at + 3]])

    def test_the_drops_words_examples(self):
        lines = readme_lines()
        second = [i for i, line in enumerate(lines) if line.strip().startswith("Drops words:")][1]
        example = lines[second].strip() + " " + lines[second + 1].strip()
        self.assertEqual(self.differ[1], example)


if __name__ == "__main__":
    unittest.main()
