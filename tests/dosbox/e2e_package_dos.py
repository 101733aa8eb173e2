"""The release zip, bbsjoin-VERSION-dos.zip: built by its target, it holds BBSJOIN.EXE as built
and a README.TXT for DOS readers (8.3 names, CR LF lines of at most 80 columns, how to run it,
the exit codes), and the BBSJOIN.EXE unpacked from it joins a listing under DOSBox."""

import glob
import os
import re
import subprocess
import unittest
import zipfile

from bbsjoin_dos import BUILD, Drive, host_join, require_program

LISTING = b"ONE.ZIP  An entry with a hyph-\r\n       | enated word\r\nTWO.ZIP  Another\r\n"


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_program()
        subprocess.run([os.environ.get("CMAKE_COMMAND", "cmake"), "--build", BUILD, "--target",
                        "package_dos"], check=True, stdout=subprocess.DEVNULL)
        zips = glob.glob(os.path.join(BUILD, "bbsjoin-*-dos.zip"))
        assert len(zips) == 1, zips
        cls.zip_path = zips[0]
        with zipfile.ZipFile(cls.zip_path) as z:
            cls.members = {info.filename: z.read(info) for info in z.infolist()}

    def test_contents_and_names(self):
        self.assertEqual(sorted(self.members), ["BBSJOIN.EXE", "README.TXT"])
        for name in self.members:
            self.assertRegex(name, r"^[A-Z0-9_]{1,8}\.[A-Z0-9]{1,3}$")
        with open(os.path.join(BUILD, "BBSJOIN.EXE"), "rb") as f:
            self.assertEqual(self.members["BBSJOIN.EXE"], f.read())

    def test_readme_for_dos_readers(self):
        text = self.members["README.TXT"]
        self.assertNotIn(b"\n", text.replace(b"\r\n", b""))
        self.assertNotIn(b"@VERSION@", text)
        version = re.search(r"bbsjoin-(.+)-dos\.zip$", self.zip_path).group(1)
        lines = text.decode("ascii").split("\r\n")
        self.assertEqual(lines[0], "BBSJOIN %s for MS-DOS" % version)
        self.assertLessEqual(max(len(line) for line in lines), 78)
        # A sysop's guide: the FILES.* warning, disk space, memory and MEM, a nightly batch
        # file tested from the highest errorlevel down with a guard for a run that never
        # started, and what to do on the failures a board meets.
        for needed in ("DOSBox", "ERRORLEVEL", "BBSJOIN.LCK", "--separator=yes|no|auto",
                       "FILES.BAK", "copy of the largest listing", "MEM",
                       "Program too big to fit in memory",
                       "IF ERRORLEVEL 255 GOTO", "IF NOT EXIST JOIN.LOG GOTO NOSTART",
                       "Not replaced:", "Error 33", "Error 203", "Error 11", "Lock taken over"):
            self.assertIn(needed, text.decode("ascii"))
        ladder = re.findall(r"IF ERRORLEVEL (\d+)", text.decode("ascii"))
        self.assertEqual(ladder, sorted(ladder, key=int, reverse=True))
        for code in ("0", "1", "64", "255", "150"):
            self.assertRegex(text.decode("ascii"), r"(?m)^\s+%s\s" % code)

    def test_unpacked_program_joins_a_listing(self):
        with Drive() as s:
            s.write("BBSJOIN.EXE", self.members["BBSJOIN.EXE"])
            s.write("AREA\\FILES.BBS", LISTING)
            # C: comes first: the program run is the unpacked one, not the build's on D:.
            result = s.run(["C:\\BBSJOIN.EXE --separator=yes --strip-hyphens=yes AREA > J.LOG"])
            self.assertEqual(result.codes, [0], s.text("J.LOG"))
            self.assertEqual(s.read("AREA\\FILES.BBS"), host_join(LISTING, True, True))


if __name__ == "__main__":
    unittest.main()
