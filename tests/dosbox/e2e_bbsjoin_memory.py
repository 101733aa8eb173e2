"""BBSJOIN.EXE's heap is what its one data segment leaves (about 36 KiB), and a recursive batch
holds the list of every area it found. A tree of areas far beyond that must end with the
out-of-memory failure report (runtime error 203) before any area is touched, its reason in
words and the summary after it, in the log of --log too; an area whose own work runs out of
memory fails alone, touching nothing, and the batch goes on; a tree of four
hundred areas, a large board's, is joined whole, and so is an area of a thousand files, whose
files other than listings the walk keeps no note of."""

import os
import unittest

from bbsjoin_dos import Drive, require_program
from e2e_bbsjoin_nightly_bat import counts_pattern, readme_example

LISTING = b"FILE.ZIP  A description that goes on\r\n          | on a second line\r\n"
COMMAND = "BBSJOIN --separator=yes --strip-hyphens=no --recursive . > RUN.LOG"


def make_tree(drive, areas, groups=0):
    """`areas` areas, directly under C:\\ or spread over `groups` directories G0, G1, ..."""
    for i in range(areas):
        group = "G%d\\" % (i % groups) if groups else ""
        drive.write("%sA%d\\FILES.BBS" % (group, i), LISTING)


class MemoryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_program()

    def test_a_tree_beyond_memory_ends_with_203_and_touches_nothing(self):
        with Drive() as s:
            make_tree(s, 3000, groups=30)
            result = s.run([COMMAND.replace(" > ", " --log=OWN.LOG > ")])
            log = s.text("RUN.LOG")
            self.assertEqual(result.codes[0], 203, log)
            self.assertEqual(s.text("OWN.LOG"), log)
            lines = log.split("\r\n")
            self.assertEqual(len(lines), 4, lines)
            # As README.TXT shows it, for its DIR FILES.
            shown = readme_example("bbsjoin: FILES: out of memory", 2)
            self.assertRegex(lines[0].replace("bbsjoin: .:", "bbsjoin: FILES:"),
                             counts_pattern(shown))
            self.assertNotIn(" 0 areas", lines[0])
            self.assertEqual(lines[1], readme_example("Runtime error 203", 1))
            self.assertEqual(lines[1], "Runtime error 203 at 0004:00B0.")
            self.assertEqual(lines[2], "Summary: 0 directories, 0 listings joined, 0 already "
                             "joined, 0 not replaced, 0 completed, 0 left untouched, 1 failures")
            for i in range(0, 3000, 97):
                area = "G%d\\A%d" % (i % 30, i)
                self.assertEqual(s.files(area), ["FILES.BBS"])
                self.assertEqual(s.read(area + "\\FILES.BBS"), LISTING)

    def test_an_area_beyond_memory_fails_alone(self):
        # Five hundred listings in one area fill the heap while the area is planned: that area
        # fails with its reason and site, none of its listings touched, and the batch goes on.
        with Drive() as s:
            for i in range(500):
                s.write("BIG\\FILES.%03d" % i, LISTING)
            s.write("SMALL\\FILES.BBS", LISTING)
            result = s.run(["BBSJOIN --separator=yes --strip-hyphens=no BIG SMALL > RUN.LOG"])
            log = s.text("RUN.LOG")
            self.assertEqual(result.codes[0], 203, log)
            self.assertEqual(log.split("\r\n"), [
                "Directory: BIG", "bbsjoin: BIG: out of memory; no listing here was changed",
                "Runtime error 203 at 0002:0150.",
                "Directory: SMALL", "Reformatting FILES.BBS   ...Done.",
                "Put in place: FILES.BBS (from _FILES.BBS)",
                "Summary: 2 directories, 1 listings joined, 0 already joined, 0 not replaced, "
                "0 completed, 0 left untouched, 1 failures", ""])
            self.assertEqual(s.files("BIG"), ["FILES.%03d" % i for i in range(500)])
            for i in range(0, 500, 37):
                self.assertEqual(s.read("BIG\\FILES.%03d" % i), LISTING)
            self.assertEqual(s.read("SMALL\\FILES.BBS"),
                             b"FILE.ZIP  A description that goes on on a second line \r\n")

    def test_four_hundred_areas_are_joined(self):
        with Drive() as s:
            make_tree(s, 400)
            result = s.run([COMMAND])
            log = s.text("RUN.LOG")
            self.assertEqual(result.codes[0], 0, log)
            self.assertIn("Summary: 400 directories, 400 listings joined", log)
            joined = b"FILE.ZIP  A description that goes on on a second line \r\n"
            for i in range(400):
                self.assertEqual(s.read("A%d\\FILES.BBS" % i), joined)
                self.assertFalse(os.path.exists(s.path("A%d\\_FILES.BBS" % i)))

    def test_an_area_of_a_thousand_files_is_walked(self):
        with Drive() as s:
            s.write("AREA\\FILES.BBS", LISTING)
            for i in range(1000):
                s.write("AREA\\F%04d.ZIP" % i, b"PK")
            result = s.run([COMMAND])
            log = s.text("RUN.LOG")
            self.assertEqual(result.codes[0], 0, log)
            self.assertIn("Summary: 1 directory, 1 listings joined", log)
            self.assertEqual(s.read("AREA\\FILES.BBS"),
                             b"FILE.ZIP  A description that goes on on a second line \r\n")


if __name__ == "__main__":
    unittest.main()
