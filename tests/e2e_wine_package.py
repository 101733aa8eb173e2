"""The Windows release zip and its guide against the program: the zip holds bbsjoin.exe,
README.TXT and bbsjoin.txt, the texts CR LF and ASCII only, written for Windows (no Linux-only
passage in the manual); README.TXT's nightly batch file, taken from it as it stands, run by
wine's cmd.exe with the bbsjoin.exe unpacked from the zip, for each of its verdicts; and each
log line, message and example it quotes, against what the program writes for the same case."""

import glob
import os
import re
import subprocess
import sys
import unittest
import zipfile

import e2e_wine_run
import sysop_guide
from bbsterm import (BBSJOIN, COMPLETE, QUESTION_HYPHENS, QUESTION_SEPARATOR, SOURCE_DIR,
                     reference_join, status_line)
from e2e_wine_run import WineTest, wine

BUILD = os.environ.get("BBSJOIN_BUILD_DIR", "")
README = os.path.join(SOURCE_DIR, "packaging", "windows", "README.TXT")
LISTING = b"ONE.ZIP  An entry with a hyph-\r\n       | enated word\r\nTWO.ZIP  Another\r\n"
ZIP = b"PK\x03\x04\x14\x00\x00\x00\x08\x00" + bytes(range(256)) * 4
# README.TXT's ambiguity example: line 5 alone has no separator word.
AMBIGUOUS = (b"A.ZIP  one\r\n  | two words\r\n  | three words\r\nB.ZIP  x\r\n"
             b"  for DOS and OS/2, with some tools\r\n  | four words\r\n")
# Its dry-run example: --separator=yes on a listing without marks.
GAME = b"GAME.ZIP   A board\r\n           game for two\r\n"


def readme_lines():
    return sysop_guide.lines(README, "ascii")


def readme_example(start, count):
    return sysop_guide.example(readme_lines(), start, count)


def readme_flat():
    return sysop_guide.flat(readme_lines())


def nightly_bat():
    """The batch file of README.TXT's section 4 with CR LF."""
    return "".join(line + "\r\n" for line in sysop_guide.batch_file(readme_lines()))


def drive_c():
    return os.path.join(e2e_wine_run.PREFIX, "drive_c")


def put(path, data):
    """Writes `data` at the Windows path C:\\`path` of the test's prefix."""
    full = os.path.join(drive_c(), *path.split("\\"))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


def get(path):
    full = os.path.join(drive_c(), *path.split("\\"))
    if not os.path.exists(full):
        return None
    with open(full, "rb") as f:
        return f.read()


def folded(path):
    """C:\\`path`'s files by upper-cased name (cmd.exe's rename sets the letter case)."""
    full = os.path.join(drive_c(), *path.split("\\"))
    found = {}
    for name in os.listdir(full):
        with open(os.path.join(full, name), "rb") as f:
            found[name.upper()] = f.read()
    return found


class Package:
    members = None

    @classmethod
    def load(cls):
        if cls.members is None:
            subprocess.run([os.environ.get("CMAKE_COMMAND", "cmake"), "--build", BUILD,
                            "--target", "package_win64"], check=True, stdout=subprocess.DEVNULL)
            zips = glob.glob(os.path.join(BUILD, "bbsjoin-*-win64.zip"))
            assert len(zips) == 1, zips
            cls.version = re.search(r"bbsjoin-(.+)-win64\.zip$", zips[0]).group(1)
            with zipfile.ZipFile(zips[0]) as z:
                cls.members = {info.filename: z.read(info) for info in z.infolist()}
        return cls


class ZipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.package = Package.load()
        cls.members = cls.package.members

    def test_contents(self):
        self.assertEqual(sorted(self.members), ["README.TXT", "bbsjoin.exe", "bbsjoin.txt"])
        self.assertTrue(self.members["bbsjoin.exe"].startswith(b"MZ"))
        # Stripped: smaller than the build's own, which has its debugging information.
        self.assertLess(len(self.members["bbsjoin.exe"]), os.path.getsize(BBSJOIN))

    def test_texts_for_windows_editors(self):
        for name in ("README.TXT", "bbsjoin.txt"):
            with self.subTest(name=name):
                text = self.members[name]
                self.assertTrue(text.endswith(b"\r\n"))
                self.assertNotIn(b"\n", text.replace(b"\r\n", b""))
                self.assertNotIn(b"\r", text.replace(b"\r\n", b""))
                self.assertEqual([], [b for b in set(text) if b >= 0x80 or b == 0x08], name)

    def test_guide(self):
        text = self.members["README.TXT"].decode("ascii")
        self.assertNotIn("@VERSION@", text)
        lines = text.split("\r\n")
        self.assertEqual(lines[0], "BBSJOIN %s for Windows" % self.package.version)
        self.assertEqual(lines[1], "=" * len(lines[0]))
        self.assertLessEqual(max(len(line) for line in lines), 78)
        for needed in ("Question 1: " + QUESTION_SEPARATOR.rstrip(),
                       "Question 2: " + QUESTION_HYPHENS.rstrip(),
                       '"%s"' % status_line("FILES.BBS"), '"%s"' % COMPLETE,
                       "--log=C:\\BBS\\JOIN.LOG", "> C:\\BBS\\JOIN.LOG 2>&1",
                       "keeps the reasons OUT of the log", "IF NOT EXIST JOIN.LOG GOTO NOSTART",
                       "schtasks /create /tn BBSJOIN", "ATTRIB -R FILES.BBS", "Error 33",
                       "Exit codes (ERRORLEVEL)"):
            self.assertIn(needed, text)
        ladder = re.findall(r"IF ERRORLEVEL (\d+)", text)
        self.assertEqual(ladder, sorted(ladder, key=int, reverse=True))
        # The project's own README stays out.
        self.assertNotIn("scripts/test", text)

    def test_guides_messages_are_the_programs(self):
        # Messages quoted in the guide that no wine test here produces whole: each piece as
        # the program holds it.
        with open(BBSJOIN, "rb") as f:
            program = f.read()
        for quoted in ("another run is working in this directory",
                       "the command processor cannot work in a directory with a path this long",
                       "not what joining", "it may hold the only copy of the listing as an "
                       "earlier run wrote it", "in use by another program",
                       "new listing kept as "):
            with self.subTest(quoted=quoted):
                self.assertIn(quoted, readme_flat())
                self.assertIn(quoted.encode(), program)

    def test_manual_without_linux_only_passages(self):
        # Words as they read, whatever the justification spread between them.
        text = re.sub(r"\s+", " ", self.members["bbsjoin.txt"].decode("ascii"))
        for linux in ("/dev/tty", "cron", "SIGHUP", "SIGINT", "bbscmd", "LF-ended lines only",
                      "LC_ALL", "/bbs/files", "Permission denied", "ENOENT"):
            self.assertNotIn(linux, text)
        for windows in ("CONIN$", "CR LF-ended lines", "a closed console window",
                        "FILE_NOT_FOUND", "C:\\BBS\\FILES", "2>&1", "README.TXT"):
            self.assertIn(windows, text)


class GuideTables(unittest.TestCase):
    def test_the_tables_of_the_two_questions(self):
        sysop_guide.check_question_tables(self, readme_lines(), reference_join)


class NightlyBatchFileTest(WineTest):
    def setUp(self):
        super().setUp()
        Package.load()

    def run_nightly(self, areas, program=True):
        """NIGHTLY.BAT run by cmd.exe over C:\\BBS\\FILES holding `areas` (name -> files):
        the verdict it shows last, and JOIN.LOG's lines (None when there is none)."""
        if program:
            put("BBSJOIN\\bbsjoin.exe", Package.members["bbsjoin.exe"])
        for area, files in areas.items():
            for name, data in files.items():
                put("BBS\\FILES\\%s\\%s" % (area, name), data)
        put("BBS\\NIGHTLY.BAT", nightly_bat().encode("ascii"))
        done = wine(["cmd", "/c", "C:\\BBS\\NIGHTLY.BAT"], drive_c())
        shown = done.stdout.decode("ascii").split("\r\n")
        self.assertEqual(shown[-1], "")
        log = get("BBS\\JOIN.LOG")
        return shown[-2], None if log is None else log.decode("ascii").split("\r\n")[:-1]

    def test_a_failed_area_logged_with_its_reason(self):
        verdict, log = self.run_nightly({"GAMES": {"FILES.BBS": LISTING},
                                         "UTILS": {"FILES.BBS": LISTING, "FILES.ZIP": ZIP}})
        self.assertEqual(verdict, readme_example('ECHO An area failed', 1)[5:])
        at = log.index("Directory: C:\\BBS\\FILES\\UTILS")
        # README.TXT's example of a failure and of the summary, as the log has them.
        self.assertEqual(log[at:at + 3], [readme_example("Directory: C:\\BBS\\FILES\\UTILS", 1),
                                          readme_example("bbsjoin: C:\\BBS\\FILES\\UTILS", 2),
                                          readme_example("Runtime error 011", 1)])
        self.assertEqual(log[-1], readme_example("Summary: 2 directories", 2))
        self.assertEqual(folded("BBS\\FILES\\GAMES"),
                         {"FILES.BBS": reference_join(LISTING, True, False)})
        self.assertEqual(folded("BBS\\FILES\\UTILS"), {"FILES.BBS": LISTING, "FILES.ZIP": ZIP})

    def test_each_other_verdict(self):
        cases = [("all done", {"GAMES": {"FILES.BBS": LISTING}}, True, "ECHO All done"),
                 ("ambiguous", {"UTILS": {"FILES.BBS": AMBIGUOUS}}, True, "ECHO Not replaced"),
                 ("never started", {"GAMES": {"FILES.BBS": LISTING}}, False,
                  "ECHO bbsjoin did not run")]
        for name, areas, program, echo in cases:
            with self.subTest(case=name):
                self.reset_prefix()
                verdict, log = self.run_nightly(areas, program)
                self.assertEqual(verdict, readme_example(echo, 1)[5:])
                self.assertEqual(log is None, not program)

    def reset_prefix(self):
        # Each case on a board of its own.
        for top in ("BBS", "BBSJOIN"):
            subprocess.run(["rm", "-rf", os.path.join(drive_c(), top)], check=True)


class GuideExamplesTest(WineTest):
    """The log lines and advice README.TXT gives, against bbsjoin.exe's own."""

    def run_bat(self, lines):
        put("BBS\\RUN.BAT", "".join("%s\r\n" % line for line in ["@ECHO OFF"] + lines).encode())
        return wine(["cmd", "/c", "C:\\BBS\\RUN.BAT"], drive_c())

    def test_the_ambiguity_and_dry_run_examples(self):
        program = "Z:" + os.path.abspath(BBSJOIN).replace("/", "\\")
        put("BBS\\AMBIG\\FILES.BBS", AMBIGUOUS)
        put("BBS\\DRY\\FILES.BBS", GAME)
        self.run_bat(["CD /D C:\\BBS",
                      program + " --separator=auto --strip-hyphens=no --dry-run AMBIG > A.LOG",
                      program + " --separator=yes --strip-hyphens=no --dry-run DRY > D.LOG"])
        ambiguous = get("BBS\\A.LOG").decode("ascii").split("\r\n")
        dry = get("BBS\\D.LOG").decode("ascii").split("\r\n")
        self.assertEqual(ambiguous[1], readme_example("Ambiguous separator:", 3))
        self.assertEqual(dry[1:3], [readme_example("Would join:", 2),
                                    "  " + readme_example("First words dropped:", 2)])
        # The entry's lines as they stand and joined (README.TXT keeps no trailing blank).
        lines = readme_lines()
        at = next(i for i, line in enumerate(lines) if line.strip().startswith("before: GAME"))
        self.assertEqual([line.rstrip(" ") for line in dry[3:6]],
                         [line[4:] for line in lines[at:at + 3]])
        self.assertEqual(dry[5][-1:], " ")

    def test_where_the_reasons_go(self):
        # "> JOIN.LOG" alone keeps the reason line out of the log; "2>&1" and --log bring it.
        program = "Z:" + os.path.abspath(BBSJOIN).replace("/", "\\")
        put("BBS\\FILES\\UTILS\\FILES.ZIP", ZIP)
        options = " --separator=yes --strip-hyphens=no C:\\BBS\\FILES\\UTILS"
        self.run_bat([program + options + " > C:\\BBS\\OUT.LOG",
                      program + options + " > C:\\BBS\\BOTH.LOG 2>&1",
                      program + options + " --log=C:\\BBS\\OWN.LOG > NUL"])
        reason = b"bbsjoin: C:\\BBS\\FILES\\UTILS\\FILES.ZIP: appears to be a ZIP archive"
        self.assertIn(b"Runtime error 011", get("BBS\\OUT.LOG"))
        self.assertNotIn(reason, get("BBS\\OUT.LOG"))
        self.assertIn(reason, get("BBS\\BOTH.LOG"))
        self.assertIn(reason, get("BBS\\OWN.LOG"))
        self.assertIn("keeps the reasons OUT of the log", readme_example("bbsjoin ... >", 1))

    def test_a_read_only_listing_and_its_remedy(self):
        program = "Z:" + os.path.abspath(BBSJOIN).replace("/", "\\")
        listing = b"A.ZIP  x\r\n  | y\r\n"
        put("BBS\\RO\\FILES.BBS", listing)
        os.chmod(os.path.join(drive_c(), "BBS", "RO", "FILES.BBS"), 0o444)
        run = program + " --separator=yes --strip-hyphens=no"
        done = self.run_bat(["CD /D C:\\BBS\\RO", run + " > C:\\BBS\\FIRST.LOG",
                             "ECHO %ERRORLEVEL% > C:\\BBS\\FIRST.RC", "ATTRIB -R FILES.BBS",
                             run + " > C:\\BBS\\SECOND.LOG", "ECHO %ERRORLEVEL%"])
        first = get("BBS\\FIRST.LOG").decode("ascii").split("\r\n")
        self.assertIn(readme_example('"Not replaced: FILES.BBS (old', 2).strip('"'), first)
        self.assertEqual(get("BBS\\FIRST.RC").strip(), b"1")
        self.assertEqual(done.stdout.split(), [b"0"], get("BBS\\SECOND.LOG"))
        self.assertEqual(folded("BBS\\RO"), {"FILES.BBS": reference_join(listing, True, False)})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
