"""BBSJOIN.EXE's dialogue under DOSBox, with keys typed into the BIOS keyboard buffer and the
screen read back from video memory: the questions and their editing keys, the status lines,
the replacement through DOSBox's own COMMAND.COM, Ctrl-C and Ctrl-Break (typed ahead, at a
question, during a join, during the replacement), critical errors, the failure report, a
command processor that cannot run (named with its reason), FILES.ZIP and a binary FILES.DAT
refused, and the lock a crashed run leaves.

Each class is one DOSBox run; each case works in a folder of its own on C:. TRAP.COM makes
what DOSBox cannot: a key typed while the program waits or works, and int 24h."""

import io
import unittest
import zipfile

from bbsjoin_dos import (COMPLETE, QUESTION_HYPHENS, QUESTION_SEPARATOR, TITLE, Drive,
                         host_join, require_program, status_line)

# Separators, hyphens and blanks: each answer pair joins it differently.
LISTING = (b"ALPHA.ZIP     First entry, with a hyphen-\r\n"
           b"              | ated word and a separator\r\n"
           b"              | second line   \r\n"
           b"BETA.ARJ      Second entry\r\n"
           b"               + plus sign line-\r\n"
           b"               + glued\r\n"
           b"GAMMA.LZH     No continuation\r\n")
OTHER = (b"DELTA.ZIP  Plain indented continuation lines\r\n"
         b"    go on here, hyph-\r\n"
         b"    enated\r\n")
NOT_A_LISTING = b"README: not named files.*, never touched\r\n"


def completed_line(name):
    """The routine line for a new listing put in place after COMMAND.COM's REN refused it."""
    return "Put in place: %s (from _%s)" % (name, name)


class Cases:
    """The commands of one DOSBox run, each case in a folder of its own on C:."""

    def __init__(self, drive):
        self.drive = drive
        self.commands = []
        self.index = {}

    def add(self, folder, files, commands):
        """Runs `commands` in C:\\folder; a command is (label, text) to find its code again."""
        for name, data in files.items():
            self.drive.write(folder + "\\" + name, data)
        self.commands.append("cd \\" + folder)
        for label, text in commands:
            if label:
                self.index[(folder, label)] = len(self.commands)
            self.commands.append(text)
        self.commands.append("cd \\")

    def run(self):
        return self.drive.run(self.commands)

    def vectors_before(self):
        """Saves the vectors of int 1Bh, 23h and 24h before any case runs."""
        self.commands.append("HELLO /vectors > \\BEFORE.VEC")

    @staticmethod
    def vectors_after(folder):
        """The command that saves the vectors after the case in `folder` ran."""
        return (None, "HELLO /vectors > \\%s.VEC" % folder)

    def assert_vectors_restored(self, test, folder):
        """Every vector BBSJOIN took is back (DOS itself puts back 23h and 24h, never 1Bh)."""
        before = self.drive.lines("BEFORE.VEC")[0]
        test.assertRegex(before, r"^vectors=1B=[0-9A-F]{4}:[0-9A-F]{4} 23=")
        test.assertEqual(self.drive.lines(folder.upper() + ".VEC")[0], before)

    def code(self, folder, label):
        return self.drive.result.codes[self.index[(folder, label)]]


def dialogue(keys, screen=True, before=(), after=(), trap=None):
    """Commands that type `keys` ahead, run BBSJOIN with its standard output in OUT.TXT and
    save the screen in S.TXT.

    `trap` (TRAP's arguments) arms TRAP last before BBSJOIN. DOSBox's shell starts each program
    through int 21h 4Bh, which TRAP counts as well: armed so, the only program started before
    BBSJOIN's own calls is BBSJOIN itself (its start is the first 4Bh counted)."""
    return (list(before) + ([(None, "KEYS " + keys)] if keys else []) +
            ([(None, "TRAP " + trap)] if trap else []) +
            [("bbsjoin", "BBSJOIN > OUT.TXT")] + ([(None, "SCREEN S.TXT")] if screen else []) +
            list(after))


class DialogueTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_program()
        cls.drive = Drive()
        cases = Cases(cls.drive)
        cases.vectors_before()
        listings = {"FILES.BBS": LISTING, "FILES.NEW": OTHER, "README.TXT": NOT_A_LISTING}
        # x erased by Ctrl-S, arrow and function key ignored: "nope". Then y after an Esc, and
        # Ctrl-F copies "ope" from the line before: "yope".
        cases.add("EDIT1", listings, dialogue("x{^S}{Up}{F1}nope{Enter}n{Esc}y{^F}{Enter}",
                                              after=[cases.vectors_after("EDIT1")]))
        # "?" is no answer; Ctrl-D copies the "?" of the line before, Ctrl-S erases it: "nah".
        cases.add("EDIT2", {"FILES.BBS": LISTING}, dialogue("Yup{Enter}?{Enter}{^D}{^S}nah{Enter}"))
        cases.add("NOCMD", {"FILES.BBS": LISTING}, dialogue(
            "y{Enter}y{Enter}", before=[(None, "set COMSPEC=C:\\NONE.COM")],
            after=[(None, "set COMSPEC=Z:\\COMMAND.COM")]))
        # A directory where the command processor should be.
        cases.add("DIRCMD", {"FILES.BBS": LISTING, "SUB\\README.TXT": NOT_A_LISTING}, dialogue(
            "y{Enter}y{Enter}", before=[(None, "set COMSPEC=C:\\DIRCMD\\SUB")],
            after=[(None, "set COMSPEC=Z:\\COMMAND.COM")]))
        zipped = io.BytesIO()
        with zipfile.ZipFile(zipped, "w") as z:
            z.writestr("FILE_ID.DIZ", "An archive named like a listing\r\n")
        cls.zip_data = zipped.getvalue()
        cases.add("ZIP", {"FILES.BBS": LISTING, "FILES.NEW": OTHER, "FILES.ZIP": cls.zip_data},
                  dialogue("y{Enter}y{Enter}", after=[cases.vectors_after("ZIP")]))
        # A board program's file database: 20,000 bytes of no known format.
        seed, noise = 12345, bytearray()
        for _ in range(20000):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            noise.append(seed >> 16 & 0xFF)
        cls.dat_data = bytes(noise)
        cases.add("DAT", {"FILES.BBS": LISTING, "FILES.DAT": cls.dat_data},
                  dialogue("y{Enter}y{Enter}"))
        # A run that ended without deleting its lock (a reset, a crash) leaves BBSJOIN.LCK.
        # Refused by the lock, the run ends before it clears the screen: CLS first, so that the
        # screen saved is this run's alone.
        cases.add("LOCKED", {"FILES.BBS": LISTING, "BBSJOIN.LCK": b""},
                  dialogue("", before=[(None, "CLS")],
                           after=[cases.vectors_after("LOCKED"), (None, "KEYS ."),
                                  (None, "HELLO /bios > K.TXT")]))
        cases.run()
        cls.cases = cases

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()

    def screen(self, folder):
        return self.drive.screen(folder + "\\S.TXT")

    def assert_untouched(self, folder, files):
        self.assertEqual(self.drive.files(folder), sorted(files) + ["OUT.TXT", "S.TXT"])
        for name, data in files.items():
            self.assertEqual(self.drive.read(folder + "\\" + name), data, name)

    def test_questions_status_lines_and_replacement_through_command_com(self):
        self.assertEqual(self.cases.code("EDIT1", "bbsjoin"), 0)
        self.cases.assert_vectors_restored(self, "EDIT1")
        rows = self.screen("EDIT1")
        self.assertEqual(rows[:6], [TITLE, "", QUESTION_SEPARATOR + "nope",
                                    QUESTION_HYPHENS + "yope", "", rows[5]])
        # Directory order is DOSBox's: the two listings in either order.
        self.assertEqual(sorted(rows[5:7]), [status_line("FILES.BBS"), status_line("FILES.NEW")])
        self.assertEqual(rows[7], "")
        # DOSBox's REN takes no wildcards: BBSJOIN.EXE puts both in place itself.
        self.assertEqual(sorted(rows[8:10]), [completed_line("FILES.BBS"),
                                              completed_line("FILES.NEW")])
        self.assertEqual(rows[10:], [COMPLETE] + [""] * 14)
        self.assertEqual(self.drive.files("EDIT1"),
                         ["FILES.BBS", "FILES.NEW", "OUT.TXT", "README.TXT", "S.TXT"])
        self.assertEqual(self.drive.read("EDIT1\\FILES.BBS"), host_join(LISTING, False, True))
        self.assertEqual(self.drive.read("EDIT1\\FILES.NEW"), host_join(OTHER, False, True))
        self.assertEqual(self.drive.read("EDIT1\\README.TXT"), NOT_A_LISTING)
        self.assertEqual(self.drive.read("EDIT1\\OUT.TXT"), b"")

    def test_answer_that_is_no_answer_waits_for_another_line(self):
        self.assertEqual(self.cases.code("EDIT2", "bbsjoin"), 0)
        rows = self.screen("EDIT2")
        self.assertEqual(rows[2:8], [QUESTION_SEPARATOR + "Yup", QUESTION_HYPHENS + "?", "nah",
                                     "", status_line("FILES.BBS"), ""])
        self.assertEqual(self.drive.read("EDIT2\\FILES.BBS"), host_join(LISTING, True, False))

    def test_answer_pairs_of_the_fixture_differ(self):
        joins = {host_join(LISTING, s, h) for s in (False, True) for h in (False, True)}
        self.assertEqual(len(joins), 4)

    def not_replaced_at(self, rows):
        """The row where the Not replaced line of a command processor not started begins, the
        screen's 80 columns wrapping its end onto the next row."""
        line = ("Not replaced: FILES.BBS (command processor not started; new listing kept as "
                "_FILES.BBS)")
        at = rows.index(line[:80])
        self.assertEqual(rows[at + 1], line[80:])
        return at

    def test_command_processor_that_cannot_run_leaves_listings_not_replaced(self):
        self.assertEqual(self.cases.code("NOCMD", "bbsjoin"), 1)
        rows = self.screen("NOCMD")
        at = self.not_replaced_at(rows)
        # Named, with the DOS error and its text, right before.
        self.assertEqual(rows[at - 1],
                         'Command processor not started: "C:\\NONE.COM" (error 002: file not found)')
        self.assertNotIn(COMPLETE, rows)
        self.assertEqual(self.drive.read("NOCMD\\FILES.BBS"), LISTING)
        self.assertEqual(self.drive.read("NOCMD\\_FILES.BBS"), host_join(LISTING, True, True))

    def test_command_processor_that_is_a_directory_is_named_with_its_reason(self):
        self.assertEqual(self.cases.code("DIRCMD", "bbsjoin"), 1)
        rows = self.screen("DIRCMD")
        at = self.not_replaced_at(rows)
        self.assertRegex(rows[at - 1], r'^Command processor not started: "C:\\DIRCMD\\SUB" '
                         r"\(error 00[235]: [a-z ]+\)$")
        self.assertEqual(self.drive.read("DIRCMD\\FILES.BBS"), LISTING)

    def test_binary_files_dat_is_refused_and_nothing_is_replaced(self):
        self.assertEqual(self.cases.code("DAT", "bbsjoin"), 11)
        # The reason above the report, both where standard output goes: COMMAND.COM has no 2>.
        self.assertEqual(self.drive.lines("DAT\\OUT.TXT")[0],
                         "bbsjoin: FILES.DAT: appears to be binary data, not a listing; "
                         "nothing was replaced")
        self.assertRegex(self.drive.lines("DAT\\OUT.TXT")[1],
                         r"^Runtime error 011 at [0-9A-F]{4}:[0-9A-F]{4}\.$")
        self.assertEqual(self.drive.read("DAT\\FILES.DAT"), self.dat_data)
        self.assertEqual(self.drive.read("DAT\\FILES.BBS"), LISTING)
        self.assertNotIn("_FILES.DAT", self.drive.files("DAT"))

    def test_files_zip_is_refused_and_nothing_is_replaced(self):
        self.assertEqual(self.cases.code("ZIP", "bbsjoin"), 11)
        self.cases.assert_vectors_restored(self, "ZIP")
        # The reason above the report, both where standard output goes: COMMAND.COM has no 2>.
        self.assertEqual(self.drive.lines("ZIP\\OUT.TXT")[0],
                         "bbsjoin: FILES.ZIP: appears to be a ZIP archive, not a listing; "
                         "nothing was replaced")
        self.assertRegex(self.drive.lines("ZIP\\OUT.TXT")[1],
                         r"^Runtime error 011 at [0-9A-F]{4}:[0-9A-F]{4}\.$")
        self.assertEqual(self.drive.read("ZIP\\FILES.ZIP"), self.zip_data)
        self.assertEqual(self.drive.read("ZIP\\FILES.BBS"), LISTING)
        self.assertEqual(self.drive.read("ZIP\\FILES.NEW"), OTHER)
        # Every listing is looked at before the first is joined: nothing is written, and no
        # status line stands before the reason.
        self.assertEqual(self.drive.files("ZIP"),
                         ["FILES.BBS", "FILES.NEW", "FILES.ZIP", "OUT.TXT", "S.TXT"])
        self.assertFalse([row for row in self.drive.screen("ZIP\\S.TXT")
                          if row.startswith("Reformatting")])

    def test_lock_left_by_a_crash_ends_the_run_before_any_question(self):
        self.assertEqual(self.cases.code("LOCKED", "bbsjoin"), 33)
        self.cases.assert_vectors_restored(self, "LOCKED")
        self.assertRegex(self.drive.text("LOCKED\\OUT.TXT"),
                         r"^bbsjoin: .+\r\nRuntime error 033 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$")
        screen = "".join(self.screen("LOCKED"))
        self.assertNotIn(QUESTION_SEPARATOR.strip(), screen)
        self.assertEqual(self.drive.read("LOCKED\\FILES.BBS"), LISTING)
        # Not its own lock: it stays for the sysop to delete.
        self.assertIn("BBSJOIN.LCK", self.drive.files("LOCKED"))
        self.assertEqual(self.drive.lines("LOCKED\\K.TXT")[0], "keys=2E:34")


class BreakTest(unittest.TestCase):
    """Ctrl-C (character 03 from the keyboard) and Ctrl-Break (int 1Bh and the empty key) end
    the run with exit code 255 and ^C shown, discarding keys typed ahead; a listing under way
    is finished first, later ones are not begun, and nothing is replaced unless the
    replacement had begun, which is then finished."""

    KINDS = ["ctrlc", "break"]

    @classmethod
    def setUpClass(cls):
        require_program()
        cls.drive = Drive()
        cases = Cases(cls.drive)
        cases.vectors_before()

        def after(folder):
            return [cases.vectors_after(folder), (None, "KEYS ."), (None, "HELLO /bios > K.TXT")]

        cases.add("AHEAD", {"FILES.BBS": LISTING},
                  dialogue("y{Enter}{^C}n{Enter}", after=after("AHEAD")))
        for kind in cls.KINDS:
            # The third key read (int 16h 00h) is the first at the second question.
            folder = "Q" + kind[:5]
            cases.add(folder, {"FILES.BBS": LISTING},
                      dialogue("y{Enter}", trap="16 00 3 " + kind, after=after(folder)))
            # The first file made with 3Ch is the first listing's _ file (the lock is made
            # with 5Bh; the shell's redirection is no call of int 21h).
            folder = "J" + kind[:5]
            cases.add(folder, {"FILES.BBS": LISTING, "FILES.NEW": OTHER},
                      dialogue("y{Enter}y{Enter}", trap="21 3C 1 " + kind, after=after(folder)))
            # The first 4Bh is the shell's start of BBSJOIN; the second is BBSJOIN's start of
            # the command processor for the deletion.
            folder = "R" + kind[:5]
            cases.add(folder, {"FILES.BBS": LISTING, "FILES.NEW": OTHER},
                      dialogue("y{Enter}y{Enter}", trap="21 4B 2 " + kind, after=after(folder)))
        cases.commands.append("TRAP off")
        cases.run()
        cls.cases = cases

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()

    def assert_ended_by_break(self, folder):
        self.assertEqual(self.cases.code(folder, "bbsjoin"), 255)
        self.assertNotIn("BBSJOIN.LCK", self.drive.files(folder))
        self.cases.assert_vectors_restored(self, folder)
        # Nothing typed ahead is left for the next program.
        self.assertEqual(self.drive.lines(folder + "\\K.TXT")[0], "keys=2E:34")
        rows = [row for row in self.drive.screen(folder + "\\S.TXT") if row]
        return rows

    def test_ctrl_c_typed_ahead_ends_the_run_before_anything_is_joined(self):
        rows = self.assert_ended_by_break("AHEAD")
        self.assertEqual(rows[-1][-2:], "^C")
        self.assertEqual(self.drive.files("AHEAD"), ["FILES.BBS", "K.TXT", "OUT.TXT", "S.TXT"])
        self.assertEqual(self.drive.read("AHEAD\\FILES.BBS"), LISTING)

    def test_break_at_a_question(self):
        for kind in self.KINDS:
            with self.subTest(kind=kind):
                folder = "Q" + kind[:5]
                rows = self.assert_ended_by_break(folder)
                self.assertEqual(rows[-2:], [QUESTION_SEPARATOR + "y", QUESTION_HYPHENS + "^C"])
                self.assertEqual(self.drive.files(folder),
                                 ["FILES.BBS", "K.TXT", "OUT.TXT", "S.TXT"])
                self.assertEqual(self.drive.read(folder + "\\FILES.BBS"), LISTING)

    def test_break_during_a_join_finishes_that_listing_and_replaces_nothing(self):
        joins = {"FILES.BBS": host_join(LISTING, True, True), "FILES.NEW": host_join(OTHER, True, True)}
        for kind in self.KINDS:
            with self.subTest(kind=kind):
                folder = "J" + kind[:5]
                rows = self.assert_ended_by_break(folder)
                # As on the other systems: the status line ends, then ^C on a line of its own.
                self.assertEqual(rows[-1], "^C")
                first = rows[-2][len("Reformatting "):].split()[0]
                self.assertEqual(rows[-2], status_line(first))
                second = ({"FILES.BBS", "FILES.NEW"} - {first}).pop()
                self.assertEqual(self.drive.files(folder),
                                 sorted(["FILES.BBS", "FILES.NEW", "_" + first, "K.TXT",
                                         "OUT.TXT", "S.TXT"]))
                self.assertEqual(self.drive.read(folder + "\\_" + first), joins[first])
                self.assertEqual(self.drive.read(folder + "\\FILES.BBS"), LISTING)
                self.assertEqual(self.drive.read(folder + "\\FILES.NEW"), OTHER)
                self.assertNotIn(status_line(second, done=False), "\n".join(rows))

    def test_break_during_the_replacement_takes_effect_once_it_is_whole(self):
        for kind in self.KINDS:
            with self.subTest(kind=kind):
                folder = "R" + kind[:5]
                rows = self.assert_ended_by_break(folder)
                self.assertEqual(rows[-1][-2:], "^C")
                self.assertEqual(self.drive.files(folder),
                                 ["FILES.BBS", "FILES.NEW", "K.TXT", "OUT.TXT", "S.TXT"])
                self.assertEqual(self.drive.read(folder + "\\FILES.BBS"),
                                 host_join(LISTING, True, True))
                self.assertEqual(self.drive.read(folder + "\\FILES.NEW"),
                                 host_join(OTHER, True, True))


class CriticalErrorTest(unittest.TestCase):
    """A critical error during a file operation: the handler answers Fail, the run reports DOS
    error 150 + the critical error's code (0 write-protected ... 12 general failure, higher
    codes as general failure) and touches no listing; in batch mode only that directory
    fails. DOSBox raises no int 24h itself, so TRAP.COM raises it as DOS would."""

    # (folder, int 21h function, which call, critical error code, exit code). The calls are
    # BBSJOIN's own: with TRAP armed last before it, no other program makes a file or writes
    # to one meanwhile (DOSBox's shell redirects without int 21h). The lock is made with 5Bh
    # and closed unwritten, so the first 3Ch makes the _ listing and TRAP's 40h, which counts
    # writes to handles 5 and up only, counts the _ listing's writes alone.
    TABLE = [
        ("CREATE", "3C", 1, 0, 150),   # write-protected, when the _ listing is made
        ("WRITE1", "40", 1, 2, 152),   # drive not ready, at the first write
        ("WRITE3", "40", 3, 12, 162),  # general failure, within the listing
        ("ODD", "40", 2, 15, 162),     # a code DOS does not define
        ("READ1", "3F", 1, 2, 152),    # drive not ready, at the listing's first read
        ("READ2", "3F", 2, 12, 162),   # general failure, within the listing
    ]

    @classmethod
    def setUpClass(cls):
        require_program()
        cls.drive = Drive()
        cases = Cases(cls.drive)
        cases.vectors_before()
        # 164,500 bytes, read in six fills of the 32 KiB read-ahead block; its join, 112,700
        # bytes, is written in four calls from the 32 KiB write-behind block.
        cls.listing = LISTING * 700
        for folder, function, nth, code, _ in cls.TABLE:
            cases.add(folder, {"FILES.BBS": cls.listing}, dialogue(
                "y{Enter}y{Enter}", trap="21 %s %d crit %d" % (function, nth, code),
                after=[(None, "TRAP status > T.TXT"), cases.vectors_after(folder)]))
        # Batch mode: the failed directory is reported and the batch goes on.
        cls.drive.write("BATCH\\A\\FILES.BBS", cls.listing)
        cls.drive.write("BATCH\\B\\FILES.BBS", LISTING)
        cases.add("BATCH", {}, [(None, "TRAP 21 3C 1 crit 0"), ("bbsjoin", "BBSJOIN "
                  "--separator=yes --strip-hyphens=yes A B > B.LOG"), (None, "SCREEN S.TXT"),
                  cases.vectors_after("BATCH")])
        cases.commands.append("TRAP off")
        cases.run()
        cls.cases = cases

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()

    def test_failure_report_exit_code_and_listing_untouched(self):
        for folder, _, _, _, expected in self.TABLE:
            with self.subTest(case=folder):
                self.assertEqual(self.cases.code(folder, "bbsjoin"), expected)
                self.cases.assert_vectors_restored(self, folder)
                # TRAP raised the critical error once, and the handler answered Fail.
                self.assertRegex(self.drive.lines(folder + "\\T.TXT")[0],
                                 r"^fired=1 armed=0 answer=03 ")
                # Both in standard output, the reason above the report: COMMAND.COM has no 2>.
                # A failed read names the listing, a failed create or write the new one.
                name = "FILES" if folder.startswith("READ") else "_FILES"
                self.assertRegex(self.drive.text(folder + "\\OUT.TXT"),
                                 r"^bbsjoin: %s\.BBS: .+\r\n"
                                 r"Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$"
                                 % (name, expected))
                # The listing whole, the new one cut short removed, the lock gone.
                self.assertEqual(self.drive.files(folder),
                                 ["FILES.BBS", "OUT.TXT", "S.TXT", "T.TXT"])
                self.assertEqual(self.drive.read(folder + "\\FILES.BBS"), self.listing)

    def test_batch_mode_reports_the_failed_directory_and_goes_on(self):
        self.assertEqual(self.cases.code("BATCH", "bbsjoin"), 150)
        self.cases.assert_vectors_restored(self, "BATCH")
        raw = self.drive.text("BATCH\\B.LOG")
        self.assertNotIn("\n", raw.replace("\r\n", ""))
        log = raw.replace("\r\n", "\n")
        # The reason stands in the log too, above the report: COMMAND.COM has no 2>. The
        # listing's "|" and "+" lines make separator mode drop words of both kinds: a warning
        # comes first.
        self.assertRegex(log, r"^Directory: A\nDrops words: FILES\.BBS .+\n"
                         r"bbsjoin: A\\_FILES\.BBS: .+\n"
                         r"Runtime error 150 at [0-9A-F]{4}:[0-9A-F]{4}\.\nDirectory: B\n")
        self.assertIn("Summary: 2 directories, 1 listings joined", log)
        self.assertIn("1 failures", log)
        self.assertEqual(self.drive.files("BATCH\\A"), ["FILES.BBS"])
        self.assertEqual(self.drive.read("BATCH\\A\\FILES.BBS"), self.listing)
        self.assertEqual(self.drive.files("BATCH\\B"), ["FILES.BBS"])
        self.assertEqual(self.drive.read("BATCH\\B\\FILES.BBS"), host_join(LISTING, True, True))


if __name__ == "__main__":
    unittest.main()
