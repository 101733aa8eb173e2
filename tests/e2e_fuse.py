"""A file area on a FUSE mount (bindfs over a scratch directory), which cannot rename without
replacing in one step, as many network shares cannot: a whole run puts every listing in place,
bbscmd still never renames over an existing name, and the replacement tests run there too."""

import os
import shutil
import subprocess
import tempfile
import unittest

import bbsterm
import e2e_replace
from bbsterm import BBSCMD, COMPLETE, Workdir, environment, run_answered
from e2e_replace import joined, listing

BINDFS = shutil.which("bindfs")

_mount = {}


def fuse_unavailable():
    """Why no FUSE mount can be made here, or None."""
    if BINDFS is None:
        return "bindfs is not installed (scripts/setup installs it)"
    if not os.path.exists("/dev/fuse"):
        return "/dev/fuse is missing"
    return None


def setUpModule():
    reason = fuse_unavailable()
    if reason is not None:
        raise unittest.SkipTest("no FUSE here: " + reason)
    under = tempfile.mkdtemp(prefix="bbsjoin-fuse-under-")
    point = tempfile.mkdtemp(prefix="bbsjoin-fuse-")
    run = subprocess.run([BINDFS, under, point], capture_output=True, text=True,
                         stdin=subprocess.DEVNULL)
    if run.returncode != 0:
        shutil.rmtree(under)
        shutil.rmtree(point)
        raise unittest.SkipTest("no FUSE here: bindfs could not mount: " + run.stderr.strip())
    _mount.update(under=under, point=point)
    bbsterm.WORKDIR_ROOT = point


def tearDownModule():
    bbsterm.WORKDIR_ROOT = None
    if _mount:
        subprocess.run(["fusermount3", "-u", _mount["point"]], check=False)
        if os.path.ismount(_mount["point"]):
            subprocess.run(["umount", "-l", _mount["point"]], check=False)
        shutil.rmtree(_mount["point"], ignore_errors=True)
        shutil.rmtree(_mount["under"], ignore_errors=True)


class FuseTest(unittest.TestCase):
    def test_the_mount_cannot_rename_without_replacing_in_one_step(self):
        # What the rest of this module stands on; if a later bindfs offers it, the fallback
        # here goes untested and this says so.
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        with Workdir({"a": b"1"}) as wd:
            rc = libc.renameat2(-100, wd.file("a"), -100, wd.file("b"), 1)
            self.assertEqual((rc, ctypes.get_errno()), (-1, 22))

    def test_a_whole_run_puts_every_listing_in_place(self):
        names = ["FILES.BBS", "files.new", "Files"]
        with Workdir({n: listing(n.encode()) for n in names} | {"README": b"other"}) as wd:
            term = run_answered(wd, "y", "n", env=environment())
            self.assertEqual(term.exit_code, 0, term.text())
            self.assertIn(COMPLETE, term.lines())
            self.assertEqual(wd.snapshot(), {n.encode(): joined(n.encode()) for n in names}
                             | {b"README": b"other"})

    def test_bbscmd_never_renames_over_an_existing_name(self):
        with Workdir({"_FILES.BBS": b"new 1", "_FILES.BAK": b"new 2", "FILES.BAK": b"taken"}) \
                as wd:
            run = subprocess.run([BBSCMD, "/C", "rename", "_Files.*", "files.*"], cwd=wd.path,
                                 capture_output=True, stdin=subprocess.DEVNULL)
            self.assertEqual(run.returncode, 1, run)
            self.assertEqual(run.stdout, b"Duplicate file name or file not found\r\n")
            self.assertEqual(wd.snapshot(), {b"FILES.BBS": b"new 1", b"_FILES.BAK": b"new 2",
                                             b"FILES.BAK": b"taken"})


class ReplacementOnFuseTest(e2e_replace.ReplacementTest):
    """The replacement tests, each in a scratch directory on the mount (a class of this module,
    so that the mount is up while they run)."""

    def setUp(self):
        self.assertTrue(bbsterm.WORKDIR_ROOT and os.path.ismount(bbsterm.WORKDIR_ROOT))


if __name__ == "__main__":
    unittest.main()
