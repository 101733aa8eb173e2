"""Real faults at the terminal: each run ends with the exact failure report (the site's value
read from area/sites.h), its exit code and standard-error line, the terminal restored and
every old listing byte for byte as it was."""

import contextlib
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from bbsterm import (BBSJOIN, COMPLETE, QUESTION_HYPHENS, QUESTION_SEPARATOR, SOURCE_DIR,
                     Terminal, Workdir, AS_NOBODY, bbsjoin_for_nobody, reference_mode,
                     status_line, traced_environment)

NOBODY = 65534
IS_ROOT = os.geteuid() == 0


def read_sites():
    """The failure sites as 'SSSS:OOOO' by their names (kOpenListing -> 'OpenListing')."""
    with open(os.path.join(SOURCE_DIR, "area", "sites.h")) as f:
        text = f.read()
    found = re.findall(r"k(\w+)\{0x([0-9A-Fa-f]+), 0x([0-9A-Fa-f]+)\}", text)
    return {name: "%04X:%04X" % (int(seg, 16), int(off, 16)) for name, seg, off in found}


SITES = read_sites()

SMALL = (b"UTILS.ZIP  Collection of small file-\r\n"
         b"           | management tools\r\n"
         b"README.TXT Read this first\r\n")


def big_listing(size):
    """A listing of about `size` bytes whose joined form is about as long."""
    lines = []
    total = i = 0
    while total < size:
        line = b"FILE%05d.ZIP  Description of file number %d\r\n    | more text\r\n" % (i, i)
        lines.append(line)
        total += len(line)
        i += 1
    return b"".join(lines)


@contextlib.contextmanager
def mounted(args, target):
    """Mounts as asked for the block; raises SkipTest with the reason when the machine refuses."""
    if not IS_ROOT:
        raise unittest.SkipTest("mounting needs root")
    run = subprocess.run(["mount"] + args + [target], capture_output=True, text=True)
    if run.returncode != 0:
        raise unittest.SkipTest("cannot mount here: " + run.stderr.strip())
    try:
        yield
    finally:
        subprocess.run(["umount", "-l", target], check=True)


def run_faulty(wd, prefix=(), before_second_answer=None, program=BBSJOIN):
    """Runs bbsjoin (`program`) in `wd` behind the command prefix (prlimit, setpriv), standard
    error to a file of its own; `before_second_answer(wd)` runs while the program waits at the second
    question. Returns the ended Terminal and what went to standard error."""
    with tempfile.TemporaryDirectory() as aside:
        err = os.path.join(aside, "stderr")
        script = 'err=$1; shift; exec "$@" 2>"$err"'
        argv = ["/bin/sh", "-c", script, "sh", err] + list(prefix) + [program]
        with Terminal(argv, cwd=wd.path) as term:
            term.answer(QUESTION_SEPARATOR, "y")
            term.wait_for(QUESTION_HYPHENS.rstrip())
            if before_second_answer is not None:
                before_second_answer(wd)
            term.answer(QUESTION_HYPHENS, "n")
            term.wait_exit()
        with open(err, "rb") as f:
            return term, f.read()


class FaultTest(unittest.TestCase):
    def check_failure(self, term, stderr, code, site, subject, reason, listing="FILES.BBS"):
        """The run ended with the report for `code` at `site` behind the status text of
        `listing` (None: on a line of its own), the error line, and the terminal restored."""
        report = "Runtime error %03d at %s." % (code, SITES[site])
        self.assertEqual(term.exit_code, code, term.text())
        self.assertIsNone(term.signal)
        # Written CR LF after the terminal's mode is restored, whose output translation then
        # puts a CR in front of the LF.
        self.assertTrue(term.output.endswith(report.encode() + b"\r\r\n"), term.output[-200:])
        shown = [line for line in term.lines() if line]
        want = report if listing is None else status_line(listing, done=False) + report
        self.assertEqual(shown[-1], want)
        self.assertNotIn(COMPLETE, shown)
        self.assertEqual(stderr, b"bbsjoin: %s: %s\n" % (subject.encode(), reason.encode()))
        self.assertEqual(term.final_mode, reference_mode())

    def check_listings_kept(self, wd, listings):
        for name, data in listings.items():
            with self.subTest(listing=name):
                self.assertEqual(wd.read(name), data)

    def test_too_many_open_files(self):
        # In use while a listing is joined: standard input, output and error, the terminal,
        # the locked directory, the directory being searched, the listing and its new listing.
        cases = [
            (5, "SearchListings", "files.*", None),
            # Every listing is opened once before the first is joined: no status line yet.
            (6, "OpenListing", "FILES.BBS", None),
            (7, "CreateNewListing", "_FILES.BBS", "FILES.BBS"),
        ]
        for limit, site, subject, listing in cases:
            with self.subTest(limit=limit), Workdir({"FILES.BBS": SMALL}) as wd:
                term, err = run_faulty(wd, ["prlimit", "--nofile=%d" % limit])
                self.check_failure(term, err, 4, site, subject, "Too many open files", listing)
                self.check_listings_kept(wd, {"FILES.BBS": SMALL})
                self.assertEqual(wd.names(), [b"FILES.BBS"])

    def test_file_size_limit_is_a_full_disk(self):
        # SIGXFSZ is ignored: the write that crosses the limit fails instead of killing.
        data = big_listing(200_000)
        with Workdir({"FILES.BBS": data}) as wd:
            term, err = run_faulty(wd, ["prlimit", "--fsize=65536"])
            self.check_failure(term, err, 101, "WriteNewListing", "_FILES.BBS", "File too large")
            self.check_listings_kept(wd, {"FILES.BBS": data})
            # The new listing cut short is removed before the report.
            self.assertEqual(wd.names(), [b"FILES.BBS"])

    def test_full_disk(self):
        data = big_listing(160_000)
        with Workdir() as wd, mounted(["-t", "tmpfs", "-o", "size=256k", "tmpfs"], wd.path):
            wd.write("FILES.BBS", data)
            term, err = run_faulty(wd)
            self.check_failure(term, err, 101, "WriteNewListing", "_FILES.BBS",
                               "No space left on device")
            self.check_listings_kept(wd, {"FILES.BBS": data})
            self.assertEqual(wd.names(), [b"FILES.BBS"])

    @unittest.skipUnless(shutil.which("strace"), "strace is needed to fail one flush")
    def test_failure_heard_only_by_a_flush_during_the_join(self):
        # A system reports a failed write-back to one flush only. On a listing of some MiB
        # the first flush runs while the join goes on, and the final one then succeeds: the
        # run must still end at the flush, with the old listing kept.
        data = big_listing(10 << 20)
        asan = traced_environment()["ASAN_OPTIONS"]
        prefix = ["env", "ASAN_OPTIONS=" + asan, shutil.which("strace"), "-f", "-qq",
                  "-o", "/dev/null", "-e", "trace=fdatasync",
                  "-e", "inject=fdatasync:error=EIO:when=1"]
        with Workdir({"FILES.BBS": data}) as wd:
            term, err = run_faulty(wd, prefix)
            self.check_failure(term, err, 162, "SyncNewListing", "_FILES.BBS",
                               "Input/output error")
            self.check_listings_kept(wd, {"FILES.BBS": data})
            self.assertEqual(wd.names(), [b"FILES.BBS"])

    def test_read_only_file_system(self):
        with Workdir({"FILES.BBS": SMALL}) as wd:
            with mounted(["--bind", wd.path], wd.path):
                subprocess.run(["mount", "-o", "remount,bind,ro", wd.path], check=True)
                term, err = run_faulty(wd)
                self.check_failure(term, err, 150, "CreateNewListing", "_FILES.BBS",
                                   "Read-only file system")
                self.assertEqual(wd.names(), [b"FILES.BBS"])
            self.check_listings_kept(wd, {"FILES.BBS": SMALL})

    @unittest.skipUnless(IS_ROOT, "running as nobody needs root")
    def test_unprivileged_user(self):
        def unreadable(wd):
            os.chmod(wd.file("FILES.BBS"), 0)

        def directory_made_unwritable(wd):
            os.chmod(wd.path, 0o555)

        def new_listing_of_another_user(wd):
            # The start of the join, as another user's run cut short leaves it; owned by root.
            wd.write("_FILES.BBS", b"UTILS.ZIP", mode=0o644)

        # (what, arrange, site, subject, the listing whose status line the report follows)
        cases = [
            ("unreadable listing", unreadable, "OpenListing", "FILES.BBS", None),
            ("directory made unwritable at the second question", directory_made_unwritable,
             "CreateNewListing", "_FILES.BBS", "FILES.BBS"),
            ("_ name held by another user", new_listing_of_another_user, "CreateNewListing",
             "_FILES.BBS", "FILES.BBS"),
        ]
        for what, arrange, site, subject, listing in cases:
            with self.subTest(what), Workdir({"FILES.BBS": SMALL}, for_nobody=True) as wd:
                os.chown(wd.file("FILES.BBS"), NOBODY, NOBODY)
                if arrange is not directory_made_unwritable:
                    arrange(wd)
                    term, err = run_faulty(wd, AS_NOBODY, program=bbsjoin_for_nobody())
                else:
                    term, err = run_faulty(wd, AS_NOBODY, before_second_answer=arrange,
                                           program=bbsjoin_for_nobody())
                self.check_failure(term, err, 5, site, subject, "Permission denied", listing)
                os.chmod(wd.file("FILES.BBS"), 0o644)
                self.check_listings_kept(wd, {"FILES.BBS": SMALL})
                if arrange is new_listing_of_another_user:
                    self.assertEqual(wd.read("_FILES.BBS"), b"UTILS.ZIP")
                else:
                    self.assertFalse(wd.exists("_FILES.BBS"))

    def test_new_listing_name_taken(self):
        def symlink(wd):
            wd.write("target", b"precious")
            os.symlink("target", wd.file("_FILES.BBS"))

        def directory(wd):
            os.mkdir(wd.file("_FILES.BBS"))
            wd.write("_FILES.BBS/inside", b"kept")

        def fifo(wd):
            os.mkfifo(wd.file("_FILES.BBS"))

        cases = [
            (symlink, "Too many levels of symbolic links"),
            (directory, "Is a directory"),
            (fifo, "Permission denied"),
        ]
        for arrange, reason in cases:
            with self.subTest(arrange.__name__), Workdir({"FILES.BBS": SMALL}) as wd:
                arrange(wd)
                term, err = run_faulty(wd)
                self.check_failure(term, err, 5, "CreateNewListing", "_FILES.BBS", reason)
                self.check_listings_kept(wd, {"FILES.BBS": SMALL})
                if arrange is symlink:
                    self.assertEqual(os.readlink(wd.file("_FILES.BBS")), b"target")
                    self.assertEqual(wd.read("target"), b"precious")
                if arrange is directory:
                    self.assertEqual(wd.read("_FILES.BBS/inside"), b"kept")

    @unittest.skipUnless(IS_ROOT, "giving files away needs root")
    def test_root_overwrites_a_new_listing_of_another_user(self):
        # Root may: the new listing is cut, rewritten, and takes the old listing's owner and
        # mode, which it keeps once in place.
        with Workdir({"FILES.BBS": SMALL}) as wd:
            os.chown(wd.file("FILES.BBS"), NOBODY, NOBODY)
            os.chmod(wd.file("FILES.BBS"), 0o640)
            # What a run of another user cut short leaves: the start of the join.
            wd.write("_FILES.BBS", b"UTILS.ZIP  Collection")
            os.chown(wd.file("_FILES.BBS"), 12345, 12345)
            term, err = run_faulty(wd)
            self.assertEqual((term.exit_code, err), (0, b""), term.text())
            self.assertEqual(wd.read("FILES.BBS"),
                             b"UTILS.ZIP  Collection of small file- management tools \r\n"
                             b"README.TXT Read this first \r\n")
            st = os.stat(wd.file("FILES.BBS"))
            self.assertEqual((st.st_uid, st.st_gid, st.st_mode & 0o7777), (NOBODY, NOBODY, 0o640))
            self.assertFalse(wd.exists("_FILES.BBS"))
            self.assertEqual(term.final_mode, reference_mode())

    def test_directory_removed_at_the_second_question(self):
        # Nothing is left to join or to lose: the search finds nothing and the run completes.
        with Workdir({"FILES.BBS": SMALL}) as wd:
            term, err = run_faulty(wd, before_second_answer=lambda wd: shutil.rmtree(wd.path))
            self.assertEqual((term.exit_code, err), (0, b""), term.text())
            self.assertEqual([line for line in term.lines() if line][-1], COMPLETE)
            self.assertFalse(os.path.exists(wd.path))
            self.assertEqual(term.final_mode, reference_mode())


if __name__ == "__main__":
    unittest.main()
