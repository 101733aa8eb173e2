"""Nothing is lost, whatever else happens in the directory: a second run at the same time ends
before it touches anything, a file named like a listing that is really an archive ends the run
before anything is replaced, and a listing written to during the run is not deleted."""

import bz2
import gzip
import io
import lzma
import os
import shutil
import signal
import subprocess
import tarfile
import tempfile
import time
import unittest
import zipfile

from bbsterm import (BBSJOIN, COMPLETE, QUESTION_HYPHENS, QUESTION_SEPARATOR, Terminal, Workdir,
                     bbsjoin, environment, run_answered, traced_environment)
import e2e_faults
from e2e_faults import SITES, run_faulty
from e2e_replace import not_replaced, screen_rows

STRACE = shutil.which("strace")


def listing(tag, entries=3):
    return b"".join(b"%s%02d.ZIP  Entry %d of %s\r\n   | continued\r\n" % (tag, i, i, tag)
                    for i in range(entries))


def joined(data):
    """`data` (as listing() makes it) joined with a separator and without stripping hyphens."""
    lines = data.split(b"\r\n")[:-1]
    out = []
    for line in lines:
        if line.startswith(b"   | "):
            out[-1] += line[len(b"   | "):] + b" "
        else:
            out.append(line + b" ")
    return b"".join(line + b"\r\n" for line in out)


def run_with_stderr(wd, argv):
    """Runs `argv` at a terminal in `wd`, answering nothing; returns it ended and its stderr."""
    with tempfile.TemporaryDirectory() as aside:
        err = os.path.join(aside, "stderr")
        script = 'err=$1; shift; exec "$@" 2>"$err"'
        with Terminal(["/bin/sh", "-c", script, "sh", err] + argv, cwd=wd.path) as term:
            term.wait_exit()
        with open(err, "rb") as f:
            return term, f.read()


class OneRunPerDirectoryTest(unittest.TestCase):
    check_failure = e2e_faults.FaultTest.check_failure

    def test_a_second_run_ends_at_once_while_the_first_works(self):
        data = listing(b"A", 200)
        with Workdir({"FILES.BBS": data, "FILES.NEW": listing(b"B")}) as wd:
            first = bbsjoin(wd, env=environment())
            try:
                # The first run holds the directory from before its first question on.
                first.wait_for(QUESTION_SEPARATOR.rstrip())
                second, err = run_with_stderr(wd, [BBSJOIN])
                self.check_failure(second, err, 33, "LockDirectory", ".",
                                   "another run is working in this directory", listing=None)
                self.assertNotIn(QUESTION_SEPARATOR.rstrip(), second.text())
                self.assertEqual(sorted(wd.names()), [b"FILES.BBS", b"FILES.NEW"])
                first.answer(QUESTION_SEPARATOR, "y")
                first.answer(QUESTION_HYPHENS, "n")
                self.assertEqual(first.wait_exit(), 0, first.text())
            finally:
                first.close()
            self.assertEqual(wd.snapshot(), {b"FILES.BBS": joined(data),
                                             b"FILES.NEW": joined(listing(b"B"))})
            # Once the first run has ended the directory is free again.
            again = run_answered(wd, "y", "n", env=environment())
            self.assertEqual(again.exit_code, 0, again.text())

    def test_a_batch_passes_over_a_directory_another_run_works_in(self):
        held, free = listing(b"H"), listing(b"F")
        with Workdir() as wd:
            for area, data in (("held", held), ("free", free)):
                os.mkdir(wd.file(area))
                wd.write(area + "/FILES.BBS", data)
            first = Terminal([BBSJOIN], cwd=os.path.join(wd.path, "held"), env=environment())
            try:
                first.wait_for(QUESTION_SEPARATOR.rstrip())
                batch = subprocess.run(
                    [BBSJOIN, "--separator=yes", "--strip-hyphens=no", "held", "free"],
                    cwd=wd.path, env=environment(), stdin=subprocess.DEVNULL,
                    capture_output=True)
                self.assertEqual(batch.returncode, 33, batch)
                log = batch.stdout.decode().splitlines()
                at = log.index("Directory: held")
                self.assertEqual(log[at + 1], "Runtime error 033 at %s." % SITES["LockDirectory"])
                self.assertIn(b"bbsjoin: held: another run is working in this directory\n",
                              batch.stderr)
                self.assertEqual(wd.read("held/FILES.BBS"), held)
                self.assertEqual(sorted(os.listdir(wd.file("held"))), [b"FILES.BBS"])
                self.assertEqual(wd.read("free/FILES.BBS"), joined(free))
                first.answer(QUESTION_SEPARATOR, "y")
                first.answer(QUESTION_HYPHENS, "n")
                self.assertEqual(first.wait_exit(), 0, first.text())
            finally:
                first.close()
            self.assertEqual(wd.read("held/FILES.BBS"), joined(held))


def zip_bytes():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("FILE_ID.DIZ", b"Listing archive\r\n")
        z.writestr("FILES.BBS", listing(b"Z", 50))
    return out.getvalue()


def tar_bytes():
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w") as t:
        info = tarfile.TarInfo("FILES.BBS")
        body = listing(b"T", 5)
        info.size = len(body)
        t.addfile(info, io.BytesIO(body))
    return out.getvalue()


class ForeignFileTest(unittest.TestCase):
    check_failure = e2e_faults.FaultTest.check_failure

    def test_an_archive_named_like_a_listing_ends_the_run_with_nothing_replaced(self):
        inner = listing(b"X", 50)
        cases = [
            ("FILES.ZIP", zip_bytes(), "a ZIP archive"),
            ("files.gz", gzip.compress(inner), "a gzip file"),
            ("FILES.BZ2", bz2.compress(inner), "a bzip2 file"),
            ("FILES.XZ", lzma.compress(inner), "an xz file"),
            ("FILES.TAR", tar_bytes(), "a tar archive"),
        ]
        for name, data, kind in cases:
            before = {"FILES.BBS": listing(b"A"), name: data}
            with self.subTest(name), Workdir(before) as wd:
                term, err = run_faulty(wd)
                # Every listing is looked at before the first is joined: the reason stands on
                # a line of its own, and nothing at all is written.
                self.check_failure(term, err, 11, "ForeignListing", name,
                                   f"appears to be {kind}, not a listing; nothing was replaced",
                                   listing=None)
                self.assertFalse(any(line.startswith("Reformatting") for line in term.lines()))
                self.assertEqual(wd.snapshot(), {k.encode(): v for k, v in before.items()})


ONLY_COPY = ("not what joining FILES.BBS gives: it may hold the only copy of the listing as an "
             "earlier run wrote it; nothing in this directory was changed")


class LeftOverTest(unittest.TestCase):
    check_failure = e2e_faults.FaultTest.check_failure

    def test_a_new_listing_that_may_be_the_only_copy_is_not_written_over(self):
        # The "_" file beside a listing is not the start of that listing's join: an earlier
        # run's deletion went through and an upload made a new listing before the renaming, or
        # the sysop keeps a file of that name. Nothing of the directory is changed, whatever
        # the file times say; a "_" listing whose listing is free is still put in place.
        old = joined(listing(b"A", 20))
        cases = [
            ("dialogue", listing(b"U", 1), old),
            ("batch", b"NEW.ZIP  Uploaded\r\n", old),
            ("batch", b"NEW.ZIP  Uploaded\r\n", b"my own notes, not a listing\r\n"),
            ("dialogue", listing(b"A", 20), joined(listing(b"A", 20)) + b"X"),
        ]
        for mode, upload, left_over in cases:
            with self.subTest(mode=mode, left_over=left_over[:12]), \
                    Workdir({"_FILES.BBS": left_over, "_FILES.OLD": joined(listing(b"O"))}) as wd:
                wd.write("FILES.BBS", upload)
                if mode == "dialogue":
                    term, err = run_faulty(wd)
                    self.check_failure(term, err, 5, "LeftOverNewListing", "_FILES.BBS",
                                       ONLY_COPY, listing=None)
                    self.assertIn("Completed: FILES.OLD (from _FILES.OLD, left by an "
                                  "interrupted run)", term.lines())
                else:
                    for extra in ([], ["--dry-run"]):
                        run = subprocess.run(
                            [BBSJOIN, "--separator=yes", "--strip-hyphens=no"] + extra + [wd.path],
                            capture_output=True, env=environment(), stdin=subprocess.DEVNULL)
                        self.assertEqual(run.returncode, 5, run.stdout)
                        self.assertIn(b"Runtime error 005 at %s." %
                                      SITES["LeftOverNewListing"].encode(), run.stdout)
                        self.assertEqual(run.stderr, b"bbsjoin: %s/_FILES.BBS: %s\n" % (
                            wd.path.encode(), ONLY_COPY.encode()))
                self.assertEqual(wd.snapshot(), {b"_FILES.BBS": left_over, b"FILES.BBS": upload,
                                                 b"FILES.OLD": joined(listing(b"O"))})

    def test_what_an_interrupted_join_left_is_written_over(self):
        # Cut short anywhere, even inside its last line, or whole: the listing's join begins
        # with it, so the listing still holds every entry it has.
        data = listing(b"A", 20)
        for cut in (0, 1, 100, len(joined(data)) - 1, len(joined(data))):
            for mode in ("dialogue", "batch"):
                with self.subTest(cut=cut, mode=mode), \
                        Workdir({"FILES.BBS": data, "_FILES.BBS": joined(data)[:cut]}) as wd:
                    if mode == "dialogue":
                        term, err = run_faulty(wd)
                        self.assertEqual((term.exit_code, err), (0, b""), term.text())
                    else:
                        run = subprocess.run(
                            [BBSJOIN, "--separator=yes", "--strip-hyphens=no", wd.path],
                            capture_output=True, env=environment(), stdin=subprocess.DEVNULL)
                        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                    self.assertEqual(wd.snapshot(), {b"FILES.BBS": joined(data)})


def read_text(path):
    with open(path) as f:
        return f.read()


def listings_in(wd):
    return [n for n in wd.names() if n.lower().startswith(b"files")]


def children(pid):
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return [int(p) for p in f.read().split()]


@unittest.skipUnless(STRACE, "strace is needed to hold the run at an exact point")
class ChangedListingTest(unittest.TestCase):
    def run_held_at_last_flush(self, wd, change):
        """Runs bbsjoin under strace, which stops it at its second flush of a new listing (both
        listings have then been read to their end); `change(wd, first_joined)` runs while it is
        stopped, then it goes on. Returns the ended Terminal."""
        return self.run_held(wd, change, "fsync", 2)

    def run_held(self, wd, change, call, when):
        """Runs bbsjoin under strace, which stops it at its `when`th `call` (counted in the
        thread that makes it), and runs `change(wd, first_listing)` while it is stopped."""
        with tempfile.TemporaryDirectory() as aside:
            log = os.path.join(aside, "trace")
            argv = [STRACE, "-f", "-o", log, "-e", "trace=" + call,
                    "-e", "inject=%s:signal=SIGSTOP:when=%d" % (call, when), BBSJOIN]
            with Terminal(argv, cwd=wd.path, env=traced_environment()) as term:
                term.answer(QUESTION_SEPARATOR, "y")
                term.answer(QUESTION_HYPHENS, "n")
                # strace notes the stop once the program is in it; nothing here depends on time.
                term.wait_until(lambda: "stopped by SIGSTOP" in read_text(log), "stop")
                # The status lines were written before the stop, but perhaps not yet read.
                statuses = lambda: [l for l in term.lines() if l.startswith("Reformatting ")]
                term.wait_until(lambda: len(statuses()) == len(listings_in(wd)),
                                "every status line")
                first = statuses()[0]
                change(wd, first.split()[1])
                (pid,) = children(term.child.pid)
                os.kill(pid, signal.SIGCONT)
                term.wait_exit()
            return term

    def test_a_listing_changed_after_it_was_joined_is_not_replaced(self):
        def append(wd, name):
            with open(wd.file(name), "ab") as f:
                f.write(b"NEW.ZIP    Uploaded meanwhile\r\n")

        def rewrite_same_size(wd, name):
            # Another program writes a new file and renames it over the listing.
            data = wd.read(name).replace(b"Entry", b"ENTRY")
            wd.write(name + ".tmp", data)
            os.rename(wd.file(name + ".tmp"), wd.file(name))

        for change in (append, rewrite_same_size):
            originals = {"FILES.BBS": listing(b"A", 500), "FILES.NEW": listing(b"B")}
            with self.subTest(change.__name__), Workdir(originals) as wd:
                seen = {}

                def record_and_change(wd, name):
                    seen["name"] = name
                    change(wd, name)
                    seen["data"] = wd.read(name)

                term = self.run_held_at_last_flush(wd, record_and_change)
                self.assertEqual(term.exit_code, 1, term.text())
                changed = seen["name"]
                lines = [line for line in term.lines() if line]
                order = [line.split()[1] for line in lines if line.startswith("Reformatting ")]
                # The listing that changed, and each beside it, says why.
                said = [row for n in order for row in screen_rows(not_replaced(
                    n, "changed during the run" if n == changed else "another listing changed"))]
                said = [row for row in said if row]
                self.assertEqual(lines[-len(said) - 1:], said + [
                    f"Changed during the run: {changed} (the next run joins it afresh)"])
                self.assertNotIn(COMPLETE, lines)
                # No command ran: every listing as it now is, each new listing beside it.
                want = {k: v for k, v in originals.items()}
                want[changed] = seen["data"]
                self.assertEqual(wd.snapshot(), {
                    **{k.encode(): v for k, v in want.items()},
                    **{b"_" + k.encode(): joined(v) for k, v in originals.items()}})

                # The next run joins an appended listing afresh over its leftover new listing,
                # whose bytes its join begins with. A rewritten one's no longer does: that "_"
                # listing may be all that is left of the listing, and nothing is written over.
                before = wd.snapshot()
                term = run_answered(wd, "y", "n", env=environment())
                if change is append:
                    self.assertEqual(term.exit_code, 0, term.text())
                    self.assertEqual(wd.snapshot(),
                                     {k.encode(): joined(v) for k, v in want.items()})
                else:
                    self.assertEqual(term.exit_code, 5, term.text())
                    self.assertEqual(wd.snapshot(), before)

    def test_a_listing_made_during_the_run_is_not_deleted(self):
        # Made after the search passed its place: the deletion of Files.* would take it.
        upload = listing(b"U")
        originals = {"FILES.BBS": listing(b"A", 500), "FILES.NEW": listing(b"B")}
        with Workdir(originals) as wd:
            term = self.run_held_at_last_flush(
                wd, lambda wd, first: wd.write("files.upl", upload))
            self.assertEqual(term.exit_code, 1, term.text())
            lines = [line for line in term.lines() if line]
            self.assertEqual(lines[-1], "Changed during the run: files.upl "
                             "(the next run joins it afresh)")
            self.assertEqual(wd.read("files.upl"), upload)
            for name, data in originals.items():
                self.assertEqual(wd.read(name), data)
            term = run_answered(wd, "y", "n", env=environment())
            self.assertEqual(term.exit_code, 0, term.text())
            self.assertEqual(wd.snapshot(), {
                b"files.upl": joined(upload),
                **{k.encode(): joined(v) for k, v in originals.items()}})

    def test_a_listing_rewritten_in_place_while_it_is_read_is_not_replaced(self):
        # Same size, same file, written at a place already read: only the time of the last
        # write tells, and it must be the one from before the first read.
        original = listing(b"A", 40_000)
        with Workdir({"FILES.BBS": original}) as wd:
            def rewrite_in_place(wd, name):
                with open(wd.file(name), "r+b") as f:
                    f.write(b"X")

            # Stopped at the first store of joined bytes, with most of the listing unread.
            term = self.run_held(wd, rewrite_in_place, "pwrite64", 1)
            self.assertEqual(term.exit_code, 1, term.text())
            lines = [line for line in term.lines() if line]
            self.assertEqual(lines[-2:], [not_replaced("FILES.BBS", "changed during the run"),
                                          "Changed during the run: FILES.BBS "
                                          "(the next run joins it afresh)"])
            self.assertEqual(wd.read("FILES.BBS"), b"X" + original[1:])


if __name__ == "__main__":
    unittest.main()
