"""A month of nights on a board: a tree of file areas built from the corpus listings, migrated
with batch mode (the areas --separator=auto cannot decide settled by hand), then each night an
upload processor appends entries to every area and the nightly command joins them. Every night
ends with exit code 0, every upload is joined, not one character of a line joined on an
earlier night changes (trailing blanks and line ends aside), and a second run changes nothing.
Skips without the corpus beside the project."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from bbsterm import BBSJOIN, CORPUS_DIR, TIMEOUT, environment, reference_join

NIGHTLY = ["--separator=auto", "--strip-hyphens=yes", "--recursive"]
NIGHTS = 30

# The upload processors' styles: bars behind the entry, plain indented lines, and a word
# hyphenated across the lines. Each area gets one style, as a board's processor writes one.
STYLES = [
    lambda n: b"NEW%03d.ZIP  Upload of night %d\r\n             | with a bar line\r\n" % (n, n),
    lambda n: (b"PLN%03d.ZIP  A plain upload %d\r\n             described on two\r\n"
               b"             indented lines\r\n" % (n, n)),
    lambda n: (b"HYP%03d.ZIP  A long descrip-\r\n             | tion, night %d -=TEAM X=-\r\n"
               % (n, n)),
]


def has_entry_line(data):
    """Whether a listing has a line that begins in the first column (a file listing at all)."""
    data = data.split(b"\x1a")[0]
    lines = data.replace(b"\r\n", b"\n").replace(b"\r", b"\n").split(b"\n")
    return any(line.rstrip(b" ")[:1] not in (b"", b" ") and line.rstrip(b" ") != b"-"
               for line in lines)


def lines_of(data):
    """The lines of a listing without their line ends and trailing blanks."""
    lines = re.split(b"\r\n|\r|\n", data)
    if lines and lines[-1] == b"":
        lines.pop()
    return [line.rstrip(b" ") for line in lines]


def run(args, cwd):
    return subprocess.run([BBSJOIN] + args, cwd=cwd, env=environment(), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=TIMEOUT * 4)


@unittest.skipUnless(CORPUS_DIR and os.path.isdir(CORPUS_DIR), "no corpus beside the project")
class MonthOfNightsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bbsjoin-month-")
        self.areas = []
        for folder in sorted(os.listdir(CORPUS_DIR)):
            source = os.path.join(CORPUS_DIR, folder)
            if not os.path.isdir(source):
                continue
            for name in sorted(os.listdir(source)):
                with open(os.path.join(source, name), "rb") as f:
                    data = f.read()
                # A listing without a single entry line is no file listing: a sysop moves it
                # out of the area (batch mode refuses to join it).
                if has_entry_line(data):
                    area = os.path.join("files", folder)
                    os.makedirs(os.path.join(self.dir, area))
                    with open(os.path.join(self.dir, area, "FILES.BBS"), "wb") as f:
                        f.write(data)
                    self.areas.append(area)
                break

    def tearDown(self):
        shutil.rmtree(self.dir)

    def listing(self, area):
        with open(os.path.join(self.dir, area, "FILES.BBS"), "rb") as f:
            return f.read()

    def migrate(self):
        r = run(NIGHTLY + ["."], os.path.join(self.dir, "files"))
        self.assertIn(r.returncode, (0, 1), r.stdout + r.stderr)
        # An area auto cannot decide is settled by hand, with answers of its own.
        directory = None
        for line in r.stdout.decode("latin-1").splitlines():
            if line.startswith("Directory: "):
                directory = line[len("Directory: "):]
            if line.startswith("Ambiguous separator: "):
                settled = run(["--separator=no", "--strip-hyphens=yes", "."],
                              os.path.join(self.dir, "files", directory))
                self.assertEqual(settled.returncode, 0, settled.stdout + settled.stderr)
        again = run(NIGHTLY + ["."], os.path.join(self.dir, "files"))
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)

    def test_a_month_of_uploads(self):
        self.assertGreater(len(self.areas), 20)
        self.migrate()
        for night in range(1, NIGHTS + 1):
            before = {}
            uploads = {}
            for i, area in enumerate(self.areas):
                before[area] = self.listing(area)
                uploads[area] = STYLES[i % len(STYLES)](night)
                with open(os.path.join(self.dir, area, "FILES.BBS"), "ab") as f:
                    f.write(uploads[area])
            r = run(NIGHTLY + ["."], os.path.join(self.dir, "files"))
            self.assertEqual(r.returncode, 0, "night %d: %s" % (night, (r.stdout + r.stderr)
                                                                  .decode("latin-1")))
            for i, area in enumerate(self.areas):
                after = self.listing(area)
                old = lines_of(before[area])
                new = lines_of(after)
                # The lines joined on earlier nights keep every character.
                self.assertEqual(new[:len(old)], old, "night %d, %s" % (night, area))
                # The upload is joined as its own style wants it.
                joined = reference_join(uploads[area], i % len(STYLES) != 1, True)
                self.assertEqual(new[len(old):], lines_of(joined), "night %d, %s" % (night, area))
            # A second run finds nothing to do.
            snapshot = {area: self.listing(area) for area in self.areas}
            r = run(NIGHTLY + ["."], os.path.join(self.dir, "files"))
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual({area: self.listing(area) for area in self.areas}, snapshot)


if __name__ == "__main__":
    unittest.main()
