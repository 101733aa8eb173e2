"""BBSJOIN.EXE as a nightly batch file runs it on an unattended board, through DOSBox's
COMMAND.COM: the log it redirects holds every line (reasons included, since COMMAND.COM cannot
redirect standard error), with CR LF line ends and DOS paths; DOS habits on the command line
(/?, options in upper case, switches named); and a lock left by a crash is taken over once it
is old, while a fresh one still stops that area with error 33."""

import os
import tempfile
import time
import unittest

from bbsjoin_dos import Drive, host_batch, host_join, require_program, status_line
import dosbox  # noqa: E402  (bbsjoin_dos puts the harness on the path)

LISTING = b"ONE.ZIP  An entry with a hyph-\r\n       | enated word\r\nTWO.ZIP  Another\r\n"
ZIP = b"PK\x03\x04\x14\x00\x00\x00\x08\x00" + bytes(range(256)) * 4
REPORT = r"Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\.$"
ANSWERS = "--separator=yes --strip-hyphens=yes"
UPLOAD = b"NEWGAME.ZIP  A new door game\r\n"
JOINED = b"OLD.ZIP  An entry joined long ago \r\n"
# Line 5 alone begins with no separator word; its start holds a code page 437 bar.
MIXED = (b"A.ZIP  one\r\n  | two words\r\n  | three words\r\nB.ZIP  x\r\n"
         b"  plain words \xb3 past the cut\r\n  | four words\r\n")
# Two separator words of different kinds: separator mode drops a word of each.
DIFFER = b"A.ZIP  one\r\n  | two words\r\n  + three words\r\nB.ZIP  x\r\n  | four words\r\n"
# A continuation line whose first word holds code page 437 letters and a control byte.
CP437 = b"A.ZIP  one\r\n  \xb3\xc4\x01x caf\x82\r\nB.ZIP  two\r\n"
# A packing list under a listing's name: no line begins an entry.
PACKING = b"".join(b"   DISK%d  part %d of the set\r\n" % (i, i) for i in range(12))


def big_listing():
    """About 900 KB: on a 1.44 MB floppy, no room is left for its joined copy."""
    return b"".join(b"F%07d.ZIP  Entry %d with a description that goes on\r\n"
                    b"            | over a second line of text, for the bytes\r\n" % (i, i)
                    for i in range(8500))


# C:\DEEP\ and seven more levels of eight letters: 4 + 7 * 9 = 67 characters after "C:\",
# three more than DOS keeps of a current directory's path.
DEEP_AREA = "DEEP" + "".join("\\LEVEL%03d" % i for i in range(7))


class NightlyTest(unittest.TestCase):
    COMMANDS = [
        ("fail", "BBSJOIN %s ZIP NOSUCH > FAIL.LOG" % ANSWERS),
        (None, "MD A:\\AREA"),
        (None, "COPY C:\\BIG.BBS A:\\AREA\\FILES.BBS > NUL"),
        ("full", "BBSJOIN --separator=no --strip-hyphens=no A:\\AREA > FULL.LOG"),
        ("help", "BBSJOIN /? > HELP.TXT"),
        ("bogus", "BBSJOIN --bogus > BOGUS.TXT"),
        ("switch", "BBSJOIN /X > SWITCH.TXT"),
        ("upper", "BBSJOIN --SEPARATOR=YES --Strip-Hyphens=YES UPPER > UPPER.LOG"),
        ("tree", "BBSJOIN %s --recursive C:\\TREE > TREE.LOG" % ANSWERS),
        ("tree2", "BBSJOIN %s --recursive \\TREE2\\ > TREE2.LOG" % ANSWERS),
        ("locks", "BBSJOIN %s OLD FRESH > LOCK.LOG" % ANSWERS),
        ("auto", "BBSJOIN --separator=auto --strip-hyphens=no AMBIG > AUTO.LOG"),
        ("autodry",
         "BBSJOIN --separator=auto --strip-hyphens=no --dry-run AMBIG > AUTODRY.LOG"),
        ("dry", "BBSJOIN --separator=yes --strip-hyphens=yes --dry-run DRY > DRY.LOG"),
        ("only", "BBSJOIN %s ONLY CUT > ONLY.LOG" % ANSWERS),
        ("ownlog", "BBSJOIN %s --log=own\\files.log OWN > NUL" % ANSWERS),
        ("usagelog", "BBSJOIN --bogus --log=USAGE.LOG > NUL"),
        ("deep", "BBSJOIN %s --recursive DEEP > DEEP.LOG" % ANSWERS),
        ("kept", "BBSJOIN %s KEPT > KEPT.LOG" % ANSWERS),
        (None, "KEYS {^C}"),
        ("stopped", "BBSJOIN %s STOP > STOP.LOG" % ANSWERS),
        (None, "KEYS ."),
        (None, "HELLO /bios > STOPKEYS.TXT"),
        ("dropsdry", "BBSJOIN --separator=yes --strip-hyphens=no --dry-run DROPS DIFFER > "
                     "DROPSDRY.LOG"),
        ("cp437dry", "BBSJOIN --separator=yes --strip-hyphens=no --dry-run CP437 > CP437.LOG"),
        ("drops", "BBSJOIN --separator=yes --strip-hyphens=no DROPS DIFFER > DROPS.LOG"),
        ("pack", "BBSJOIN --separator=auto --strip-hyphens=no PACK > PACK.LOG"),
        ("nolist", "BBSJOIN %s --recursive NOLIST UPPER > NOLIST.LOG" % ANSWERS),
    ]

    @classmethod
    def setUpClass(cls):
        require_program()
        cls.drive = Drive()
        d = cls.drive
        d.write("ZIP\\FILES.BBS", LISTING)
        d.write("ZIP\\FILES.ZIP", ZIP)
        d.write("BIG.BBS", big_listing())
        d.write("UPPER\\FILES.BBS", LISTING)
        for tree in ("TREE", "TREE2"):
            d.write(tree + "\\SUB\\FILES.BBS", LISTING)
            d.write(tree + "\\SUB\\DEEP\\FILES.BBS", LISTING)
        for area in ("OLD", "FRESH"):
            d.write(area + "\\FILES.BBS", LISTING)
            d.write(area + "\\BBSJOIN.LCK", b"")
        d.write("AMBIG\\FILES.BBS", MIXED)
        d.write("DRY\\FILES.BBS", LISTING)
        d.write("DROPS\\FILES.BBS", MIXED)
        d.write("DIFFER\\FILES.BBS", DIFFER)
        d.write("CP437\\FILES.BBS", CP437)
        # A run died between the deletion and the renaming, and the upload processor made a new
        # listing of one entry; in CUT a run died while writing its new listing.
        d.write("ONLY\\_FILES.BBS", host_join(big_listing()[:1638], True, True))
        d.write("ONLY\\FILES.BBS", UPLOAD)
        d.write("PACK\\FILES.BBS", LISTING)
        d.write("PACK\\FILES.LST", PACKING)
        d.write("NOLIST\\SUB\\README.TXT", LISTING)
        d.write("CUT\\FILES.BBS", LISTING)
        d.write("CUT\\_FILES.BBS", host_join(LISTING, True, True)[:20])
        d.write("OWN\\FILES.BBS", LISTING)
        d.write("STOP\\FILES.BBS", LISTING)
        d.write("DEEP\\FILES.BBS", LISTING)
        d.write("KEPT\\FILES.BBS", LISTING)
        d.write("KEPT\\FILES.OLD", JOINED)
        d.write(DEEP_AREA + "\\FILES.BBS", LISTING)
        two_days_ago = time.time() - 2 * 24 * 3600
        os.utime(d.path("OLD\\BBSJOIN.LCK"), (two_days_ago, two_days_ago))
        cls.floppy_dir = tempfile.mkdtemp(prefix="e2e-dos-floppy-")
        floppy = os.path.join(cls.floppy_dir, "A.IMG")
        dosbox.make_floppy(floppy)
        result = d.run([command for _, command in cls.COMMANDS],
                       images=[("A", floppy, "-t floppy")])
        cls.codes = {name: code for (name, _), code in zip(cls.COMMANDS, result.codes) if name}

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()
        for name in os.listdir(cls.floppy_dir):
            os.remove(os.path.join(cls.floppy_dir, name))
        os.rmdir(cls.floppy_dir)

    def log(self, name):
        """The lines of a log, each checked to end with CR LF."""
        text = self.drive.text(name)
        self.assertTrue(text.endswith("\r\n"), text)
        self.assertNotIn("\n", text.replace("\r\n", ""), name)
        return text.split("\r\n")[:-1]

    def test_the_log_holds_each_failures_reason_above_its_report(self):
        self.assertEqual(self.codes["fail"], 11)
        lines = self.log("FAIL.LOG")
        at = lines.index("Directory: ZIP")
        self.assertEqual(lines[at + 1], "bbsjoin: ZIP\\FILES.ZIP: appears to be a ZIP archive, "
                         "not a listing; nothing was replaced")
        self.assertRegex(lines[at + 2], REPORT % 11)
        at = lines.index("Directory: NOSUCH")
        self.assertRegex(lines[at + 1], r"^bbsjoin: NOSUCH: .+")
        self.assertRegex(lines[at + 2], REPORT % 3)
        self.assertRegex(lines[-1], r"^Summary: 2 directories, .* 2 failures$")
        self.assertEqual(self.drive.read("ZIP\\FILES.BBS"), LISTING)

    def test_a_file_with_no_entry_line_is_not_a_listing(self):
        self.assertEqual(self.codes["pack"], 11)
        lines = self.log("PACK.LOG")
        self.assertEqual(lines[:3], ["Directory: PACK", "bbsjoin: PACK\\FILES.LST: no line of "
                                     "its 12 begins an entry, not a listing; nothing was replaced",
                                     "Runtime error 011 at 0004:00C0."])
        self.assertEqual(self.drive.read("PACK\\FILES.LST"), PACKING)
        self.assertEqual(self.drive.read("PACK\\FILES.BBS"), LISTING)

    def test_a_dir_without_any_listing_is_told_and_gives_exit_1(self):
        self.assertEqual(self.codes["nolist"], 1)
        lines = self.log("NOLIST.LOG")
        self.assertEqual(lines[0], "No listing: NOLIST (no files.* found)")
        self.assertEqual(lines[1], "Directory: UPPER")
        self.assertRegex(lines[-1], r"^Summary: 1 directory, ")

    def test_a_full_disk_is_told_in_the_log(self):
        self.assertEqual(self.codes["full"], 101)
        lines = self.log("FULL.LOG")
        self.assertEqual(lines[0], "Directory: A:\\AREA")
        self.assertRegex(lines[1], r"^bbsjoin: A:\\AREA\\.+: .+")
        self.assertRegex(lines[2], REPORT % 101)
        self.assertRegex(lines[-1], r"^Summary: 1 directory, .* 1 failures$")

    def test_help_on_slash_question_mark(self):
        self.assertEqual(self.codes["help"], 0)
        lines = self.log("HELP.TXT")
        self.assertTrue(lines[0].startswith("usage: bbsjoin"), lines)
        self.assertEqual(lines[-1], "See README.TXT.")
        for line in lines:
            self.assertLessEqual(len(line), 79, line)
        self.assertTrue(any(line.startswith("Exit codes:") for line in lines), lines)

    def test_usage_errors_name_what_is_wrong_in_the_log(self):
        for name, file, first in (("bogus", "BOGUS.TXT", "bbsjoin: unknown option '--bogus'"),
                                  ("switch", "SWITCH.TXT", "bbsjoin: unknown switch '/X'")):
            with self.subTest(name):
                self.assertEqual(self.codes[name], 64)
                lines = self.log(file)
                self.assertEqual(lines[0], first)
                self.assertTrue(lines[1].startswith("usage: bbsjoin"), lines)

    def test_options_in_upper_case(self):
        self.assertEqual(self.codes["upper"], 0, self.drive.text("UPPER.LOG"))
        self.assertEqual(self.drive.read("UPPER\\FILES.BBS"), host_join(LISTING, True, True))

    def test_paths_in_the_log_use_backslashes_never_doubled(self):
        for name, top in (("tree", "C:\\TREE"), ("tree2", "\\TREE2")):
            with self.subTest(top):
                self.assertEqual(self.codes[name], 0)
                lines = self.log(name.upper() + ".LOG")
                directories = [line for line in lines if line.startswith("Directory: ")]
                self.assertEqual(directories, ["Directory: %s\\SUB" % top,
                                               "Directory: %s\\SUB\\DEEP" % top])

    def test_an_old_lock_is_taken_over_and_a_fresh_one_still_stops_its_area(self):
        self.assertEqual(self.codes["locks"], 33)
        lines = self.log("LOCK.LOG")
        at = lines.index("Directory: OLD")
        self.assertEqual(lines[at + 1], "Lock taken over: BBSJOIN.LCK was 12 hours old or more, "
                         "left by a run that never ended")
        self.assertEqual(self.drive.files("OLD"), ["FILES.BBS"])
        self.assertEqual(self.drive.read("OLD\\FILES.BBS"), host_join(LISTING, True, True))
        at = lines.index("Directory: FRESH")
        self.assertEqual(lines[at + 1], "bbsjoin: FRESH: another run is working in this directory")
        self.assertRegex(lines[at + 2], REPORT % 33)
        self.assertEqual(self.drive.files("FRESH"), ["BBSJOIN.LCK", "FILES.BBS"])
        self.assertEqual(self.drive.read("FRESH\\FILES.BBS"), LISTING)

    def test_ambiguous_names_the_lines_that_disagree(self):
        self.assertEqual(self.codes["auto"], 1)
        lines = self.log("AUTO.LOG")
        # BBSJOIN.EXE writes the line's bytes as they are, and no count by separator word.
        ambiguous = ("Ambiguous separator: FILES.BBS (3 of 4 continuation lines of two or more "
                     "words begin with a separator word; look at line 5 \"plain words \u2502 "
                     "past t...\")")
        self.assertEqual(lines[1], ambiguous)
        # The dry run names them the same way.
        self.assertEqual(self.codes["autodry"], 1)
        self.assertEqual(self.log("AUTODRY.LOG")[1:3], [
            ambiguous, "Left untouched: nothing in this directory is joined or replaced"])
        self.assertEqual(self.drive.read("AMBIG\\FILES.BBS"), MIXED)

    def test_dry_run_shows_the_counts(self):
        self.assertEqual(self.codes["dry"], 0)
        lines = self.log("DRY.LOG")
        joined = host_join(LISTING, True, True)
        self.assertEqual(lines[1], "Would join: FILES.BBS (entries 2, continuation lines 1, "
                         "bytes %d before, %d after)" % (len(LISTING), len(joined)))
        # The entry's lines before and after, as the Linux build shows them.
        with tempfile.TemporaryDirectory(prefix="e2e-dos-host-") as host:
            os.mkdir(os.path.join(host, "DRY"))
            with open(os.path.join(host, "DRY", "FILES.BBS"), "wb") as f:
                f.write(LISTING)
            code, host_log = host_batch(host, ["--separator=yes", "--strip-hyphens=yes",
                                               "--dry-run", "DRY"])
        self.assertEqual(code, 0, host_log)
        labelled = ("  before:", "  after:")
        entry = [line for line in host_log.split("\n") if line.startswith(labelled)]
        self.assertEqual(len(entry), 3, host_log)
        self.assertEqual([line for line in lines if line.startswith(labelled)], entry)
        self.assertEqual(self.drive.read("DRY\\FILES.BBS"), LISTING)

    def test_a_run_warns_of_the_words_it_drops_as_the_linux_build_does(self):
        with tempfile.TemporaryDirectory(prefix="e2e-dos-host-") as host:
            for area, data in (("DROPS", MIXED), ("DIFFER", DIFFER)):
                os.mkdir(os.path.join(host, area))
                with open(os.path.join(host, area, "FILES.BBS"), "wb") as f:
                    f.write(data)
            code, host_log = host_batch(host, ["--separator=yes", "--strip-hyphens=no",
                                               "DROPS", "DIFFER"])
        warnings = [line for line in host_log.split("\n") if line.startswith("Drops words:")]
        # A plain word (line 5 begins with one, behind a bar of code page 437 further on), and
        # separator words of two kinds.
        self.assertEqual(warnings, [
            'Drops words: FILES.BBS (1 continuation lines lose a word that is no separator; '
            'first "plain" at line 5)',
            'Drops words: FILES.BBS (continuation lines lose different separator words: '
            '"|" 2, "+" 1)'])
        self.assertEqual((self.codes["drops"], code), (0, 0))
        lines = self.log("DROPS.LOG")
        self.assertEqual([line for line in lines if line.startswith("Drops words:")], warnings)
        # Each before its area's status line, as on Linux.
        self.assertEqual(lines[lines.index(warnings[0]) + 1], status_line("FILES.BBS"))
        self.assertEqual(self.drive.read("DROPS\\FILES.BBS"), host_join(MIXED, True, False))
        # The dry run shows the run's warning where Linux counts the words dropped.
        self.assertEqual(self.codes["dropsdry"], 0)
        dry = self.log("DROPSDRY.LOG")
        self.assertEqual([line for line in dry if line.startswith("Drops words:")], warnings)
        self.assertEqual(dry[dry.index(warnings[0]) - 1][:len("Would join:")], "Would join:")

    def test_the_dry_run_writes_a_listings_bytes_as_they_are_and_escapes_control_bytes(self):
        self.assertEqual(self.codes["cp437dry"], 0)
        # From 0x80 up the bytes themselves, for the console to show in code page 437; the
        # control byte as \x01.
        self.assertIn(b'\r\nDrops words: FILES.BBS (1 continuation lines lose a word that is no '
                      b'separator; first "\xb3\xc4\\x01x" at line 2)\r\n',
                      self.drive.read("CP437.LOG"))
        self.assertEqual(self.drive.read("CP437\\FILES.BBS"), CP437)

    def test_a_new_listing_that_may_be_the_only_copy_is_never_written_over(self):
        self.assertEqual(self.codes["only"], 5)
        lines = self.log("ONLY.LOG")
        at = lines.index("Directory: ONLY")
        self.assertEqual(lines[at + 1], "bbsjoin: ONLY\\_FILES.BBS: not what joining FILES.BBS "
                         "gives: it may hold the only copy of the listing as an earlier run wrote "
                         "it; nothing in this directory was changed")
        self.assertRegex(lines[at + 2], REPORT % 5)
        self.assertEqual(self.drive.files("ONLY"), ["FILES.BBS", "_FILES.BBS"])
        self.assertEqual(self.drive.read("ONLY\\_FILES.BBS"),
                         host_join(big_listing()[:1638], True, True))
        self.assertEqual(self.drive.read("ONLY\\FILES.BBS"), UPLOAD)
        # What a join cut short left is written over, and the area joined.
        self.assertEqual(self.drive.files("CUT"), ["FILES.BBS"])
        self.assertEqual(self.drive.read("CUT\\FILES.BBS"), host_join(LISTING, True, True))

    def test_the_runs_own_log_in_an_area_is_skipped_by_its_full_name(self):
        # Skipped, moved out of the deletion's way and back, and the listing beside it joined.
        self.assertEqual(self.codes["ownlog"], 0)
        lines = self.log("OWN\\FILES.LOG")
        self.assertEqual(lines[:2], ["Directory: OWN", "Skipped: FILES.LOG (this run's own log)"])
        self.assertRegex(lines[-1], r"^Summary: 1 directory, 1 listings joined, .* 0 failures$")
        self.assertEqual(self.drive.files("OWN"), ["FILES.BBS", "FILES.LOG"])
        self.assertEqual(self.drive.read("OWN\\FILES.BBS"), host_join(LISTING, True, True))

    def test_a_ctrl_c_that_stops_the_batch_is_not_left_for_the_next_program(self):
        self.assertEqual(self.codes["stopped"], 255)
        self.assertEqual(self.log("STOP.LOG")[0], "Stopped: 1 directory not done")
        self.assertEqual(self.drive.read("STOP\\FILES.BBS"), LISTING)
        # Only the key typed after the run is there.
        self.assertEqual(self.drive.lines("STOPKEYS.TXT")[0], "keys=2E:34")

    def test_a_path_longer_than_dos_keeps_fails_its_area_only_and_says_why(self):
        self.assertEqual(self.codes["deep"], 3)
        lines = self.log("DEEP.LOG")
        self.assertEqual(lines[:2], ["Directory: DEEP", status_line("FILES.BBS")])
        at = lines.index("Directory: " + DEEP_AREA)
        self.assertEqual(lines[at + 1], "bbsjoin: %s: its path is longer than the 64 characters "
                         "MS-DOS keeps of a directory's path; nothing in it was changed"
                         % DEEP_AREA)
        self.assertRegex(lines[at + 2], REPORT % 3)
        self.assertRegex(lines[-1], r"^Summary: 2 directories, 1 listings joined, .* 1 failures$")
        self.assertEqual(self.drive.read("DEEP\\FILES.BBS"), host_join(LISTING, True, True))
        self.assertEqual(self.drive.files(DEEP_AREA), ["FILES.BBS"])
        self.assertEqual(self.drive.read(DEEP_AREA + "\\FILES.BBS"), LISTING)

    def test_a_listing_kept_beside_a_joined_one_has_one_line(self):
        # DOSBox's REN takes no wildcards: BBSJOIN puts both back itself, and tells only of the
        # joined one.
        self.assertEqual(self.codes["kept"], 0)
        self.assertEqual(self.log("KEPT.LOG"), [
            "Directory: KEPT", status_line("FILES.BBS"),
            "Already joined: FILES.OLD (copied and put back as it is: the other listings are "
            "replaced)",
            "Put in place: FILES.BBS (from _FILES.BBS)",
            "Summary: 1 directory, 1 listings joined, 1 already joined, 0 not replaced, "
            "0 completed, 0 left untouched, 0 failures"])
        self.assertEqual(self.drive.read("KEPT\\FILES.OLD"), JOINED)
        self.assertEqual(self.drive.files("KEPT"), ["FILES.BBS", "FILES.OLD"])

    def test_a_usage_error_goes_into_the_log(self):
        self.assertEqual(self.codes["usagelog"], 64)
        lines = self.log("USAGE.LOG")
        self.assertEqual(lines[0], "bbsjoin: unknown option '--bogus'")
        self.assertEqual(lines[-1], "See README.TXT.")


if __name__ == "__main__":
    unittest.main()
