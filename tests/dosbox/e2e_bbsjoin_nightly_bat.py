"""README.TXT's nightly batch file, taken from README.TXT as it stands and run by DOSBox's
COMMAND.COM: BBSJOIN writes JOIN.LOG itself (--log), reasons included, and a program that DOS
never started (too little memory, by LOADFIX) leaves no log, which the batch file's guard
reports although the errorlevel is 0."""

import os
import unittest

from bbsjoin_dos import SOURCE, Drive, host_join, require_program

LISTING = b"ONE.ZIP  An entry with a hyph-\r\n       | enated word\r\nTWO.ZIP  Another\r\n"
ZIP = b"PK\x03\x04\x14\x00\x00\x00\x08\x00" + bytes(range(256)) * 4
README = os.path.join(SOURCE, "packaging", "dos", "README.TXT")


def nightly_bat():
    """The batch file of README.TXT's section 5, its indent taken off, with CR LF. DOSBox cannot
    redirect a batch file's output, so each verdict it ECHOes goes into C:\\VERDICT.TXT."""
    with open(README, encoding="latin-1") as f:
        lines = f.read().splitlines()
    start = lines.index("  @ECHO OFF")
    end = lines.index("  :END", start)
    bat = [line[2:] for line in lines[start:end + 1]]
    bat = [line + " >> C:\\VERDICT.TXT" if line.startswith("ECHO ") else line for line in bat]
    return "\r\n".join(bat) + "\r\n"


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


if __name__ == "__main__":
    unittest.main()
