"""The MS-DOS side of dos/ under DOSBox, through PROBE.COM: files (create, write, write at an
offset, commit, read at an offset, two files read by turns through the read-ahead and written
by turns through the write-behind, the memory of both), the directory search of FILES.*,
identities by handle and by name, free names, a rename that never replaces, the lock file and its release (also when a
guarded step fails by a long jump), the environment block, the directory list and change, and
EXEC of DOSBox's COMMAND.COM with the deletion's command tail. Needs the dos preset's build
(BBSJOIN_DOS_BUILD_DIR)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import dosbox  # noqa: E402

BUILD = os.environ["BBSJOIN_DOS_BUILD_DIR"]

EXPECTED = [
    "search=FILES.BBS,FILES.NEW, end=ok",  # neither OTHER.TXT nor the directory FILES.DIR
    "create=ok",
    "write=ok",
    "writeat=ok",
    "write2=ok",  # after a write at an offset, Write goes on where it was
    "sync=ok",
    "identify=ok size=9",
    "close=ok",
    "identifyfile=ok same=yes",
    "open=ok",
    "readat=ok [def]",
    "read=ok [aXc",
    "def!]",
    "readahead=ok",
    "writebehind=ok",
    "blockmemory=taken given back",  # 32 KiB each for reading and writing, none for EXEC
    "free=yesnoyes",
    "openmissing=2 file not found",
    "renametaken=5 access denied",
    "renamefree=ok",
    "remove=ok",
    "lock=ok again=33 lock violation",
    "lockfile=there",
    "unlocked=gone",
    "step=5 FILES.BBS refused lockafter=gone",
    "comspec=Z:\\COMMAND.COM",
    "path=D:\\PROBE.COM",
    "save=ok",
    "list=ok",
]


class PlatformTest(unittest.TestCase):
    def test_dos_side(self):
        with tempfile.TemporaryDirectory(prefix="e2e-dos-") as c:
            os.mkdir(os.path.join(c, "SUB"))
            os.mkdir(os.path.join(c, "FILES.DIR"))
            for name, data in {"FILES.BBS": b"A.ZIP  x\r\n", "FILES.NEW": b"B\r\n",
                               "OTHER.TXT": b"x"}.items():
                with open(os.path.join(c, name), "wb") as f:
                    f.write(data)
            result = dosbox.run(["PROBE > OUT.TXT"], c, BUILD, timeout=120)
            path = os.path.join(c, "OUT.TXT")
            self.assertTrue(os.path.exists(path), result.log)
            lines = dosbox.read_text(path).split("\r\n")
            self.assertEqual(result.codes, [7], result.log)
            self.assertEqual(lines[: len(EXPECTED)], EXPECTED)
            rest = lines[len(EXPECTED):]
            entries = sorted(line for line in rest if line.startswith(" entry="))
            self.assertEqual(entries, [" entry=FILES.BBS file", " entry=FILES.DIR dir",
                                       " entry=FILES.NEW file", " entry=OTHER.TXT file",
                                       " entry=OUT.TXT file", " entry=SUB dir"])
            others = [line for line in rest if line and not line.startswith(" entry=")]
            self.assertEqual(others, ["cd=ok cdmissing=3 path not found", "restore=ok",
                                      "exec=ok status=0", "afterdel=gone"])
            # COMMAND.COM deleted both listings; nothing else went.
            self.assertEqual(sorted(os.listdir(c)), ["FILES.DIR", "OTHER.TXT", "OUT.TXT", "SUB"])


if __name__ == "__main__":
    unittest.main()
