"""Recovery: a new listing whose own name is free (a run stopped between the command
processor's deletion and its renaming, or a command processor whose REN takes no wildcards) is
put in place by the program itself, never over an existing file, and every such listing is
reported; batch mode's --recursive finds an area that holds nothing but new listings."""

import os
import stat
import subprocess
import tempfile
import unittest

from bbsterm import (BBSCMD, BBSJOIN, COMPLETE, TIMEOUT, Workdir, environment, reference_join,
                     run_answered, status_line)
from e2e_replace import screen_rows

BARS = b"UTILS.ZIP  Small tools\r\n           | for DOS\r\nREADME.TXT Read this first\r\n"
PLAIN = b"GAME.ZIP   A game\r\n           | with bars\r\n"
BARS_JOINED = reference_join(BARS, True, False)
PLAIN_JOINED = reference_join(PLAIN, True, False)
BATCH = ["--separator=yes", "--strip-hyphens=no"]


def completed(name):
    return "Completed: %s (from _%s, left by an interrupted run)" % (name, name)


def put_in_place(name):
    """The routine line for a new listing the command processor's REN left."""
    return "Put in place: %s (from _%s)" % (name, name)


def run(args, cwd, env=None):
    return subprocess.run([BBSJOIN] + args, cwd=cwd, env=env or environment(),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT * 4)


class RecoveryTest(unittest.TestCase):
    def setUp(self):
        self.tools = tempfile.TemporaryDirectory(prefix="bbsjoin-recovery-")

    def tearDown(self):
        self.tools.cleanup()

    def comspec(self, rename_part):
        """A command processor that deletes through bbscmd and, asked to rename, runs the
        shell text `rename_part` instead (in the run's directory) and fails."""
        path = os.path.join(self.tools.name, "comspec")
        with open(path, "w") as f:
            f.write('#!/bin/sh\ncase "$2" in\n  del) exec "%s" "$@" ;;\nesac\n%s\nexit 1\n'
                    % (BBSCMD, rename_part))
        os.chmod(path, stat.S_IRWXU)
        return environment(path)

    def test_batch_takes_an_area_left_between_the_two_commands(self):
        # What a run killed between the deletion and the renaming leaves: only new listings,
        # beside (in the second area) a listing never deleted and its stale, partial new one.
        root = self.tools.name
        areas = {"a": {"_FILES.BBS": BARS_JOINED, "_files.new": PLAIN_JOINED},
                 "b/c": {"_Files.Bbs": BARS_JOINED, "files.new": PLAIN, "_files.new": b"GAM"}}
        for area, files in areas.items():
            os.makedirs(os.path.join(root, "areas", area))
            for name, data in files.items():
                with open(os.path.join(root, "areas", area, name), "wb") as f:
                    f.write(data)
        r = run(BATCH + ["--recursive", "areas"], root)
        self.assertEqual(r.returncode, 0, r.stderr)
        out = r.stdout.decode().splitlines()
        self.assertEqual(out[0], "Directory: areas/a")
        self.assertEqual(sorted(out[1:3]), [completed("FILES.BBS"), completed("files.new")])
        self.assertIn(completed("Files.Bbs"), out)
        self.assertIn(status_line("files.new"), out)
        self.assertEqual(out[-1], "Summary: 2 directories, 1 listings joined, 3 already joined, "
                         "0 not replaced, 3 completed, 0 left untouched, 0 failures")
        for area, names in (("a", ["FILES.BBS", "files.new"]),
                            ("b/c", ["Files.Bbs", "files.new"])):
            self.assertEqual(sorted(os.listdir(os.path.join(root, "areas", area))), names)
        with open(os.path.join(root, "areas/b/c/files.new"), "rb") as f:
            self.assertEqual(f.read(), PLAIN_JOINED)
        # Nothing left to complete: the second run says so by saying nothing of it.
        r = run(BATCH + ["--recursive", "areas"], root)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("Completed", r.stdout.decode())
        self.assertIn("Summary: 2 directories, 0 listings joined, 4 already joined, "
                      "0 not replaced, 0 completed", r.stdout.decode())

    def test_the_dialogue_completes_first_and_keeps_what_it_completed(self):
        with Workdir({"_FILES.BBS": BARS_JOINED, "files.new": PLAIN}) as wd:
            term = run_answered(wd)
            self.assertEqual(term.exit_code, 0, term.text())
            lines = term.lines()
            self.assertIn(completed("FILES.BBS"), lines)
            self.assertIn(status_line("files.new"), lines)
            # Put back as it was written: not joined a second time, so no status line.
            self.assertNotIn(status_line("FILES.BBS"), lines)
            self.assertIn(COMPLETE, lines)
            self.assertEqual(wd.snapshot(), {b"FILES.BBS": BARS_JOINED,
                                             b"files.new": PLAIN_JOINED})

    def test_a_command_processor_that_cannot_rename(self):
        # Batch mode with a single directory named and the dialogue: the program renames what
        # the command processor's REN refused, and only where the name is still free.
        cases = [
            ("REN refused", "", 0, {b"FILES.BBS": BARS_JOINED, b"files.new": PLAIN_JOINED},
             [put_in_place("FILES.BBS"), put_in_place("files.new")], []),
            ("an upload takes one name first", "printf 'UP.ZIP new' > FILES.BBS", 1,
             {b"FILES.BBS": b"UP.ZIP new", b"_FILES.BBS": BARS_JOINED,
              b"files.new": PLAIN_JOINED},
             [put_in_place("files.new")],
             ["Not replaced: FILES.BBS (another file took its name; new listing kept as "
              "_FILES.BBS)"]),
        ]
        for what, rename_part, code, left, done, not_replaced in cases:
            for mode in ("batch", "dialogue"):
                with self.subTest(what=what, mode=mode), \
                        Workdir({"FILES.BBS": BARS, "files.new": PLAIN}) as wd:
                    env = self.comspec(rename_part)
                    if mode == "batch":
                        r = run(BATCH + ["."], wd.path, env)
                        returncode, lines = r.returncode, r.stdout.decode().splitlines()
                        # Routine, so not counted among the recoveries.
                        self.assertEqual(lines[-1], "Summary: 1 directory, 2 listings joined, "
                                         "0 already joined, %d not replaced, 0 completed, "
                                         "0 left untouched, 0 failures" % len(not_replaced))
                    else:
                        term = run_answered(wd, env=env)
                        returncode, lines = term.exit_code, term.lines()
                        self.assertEqual(COMPLETE in lines, code == 0)
                    self.assertEqual(returncode, code)
                    self.assertEqual(sorted(line for line in lines
                                            if line.startswith(("Completed", "Put in place"))),
                                     sorted(done))
                    # The screen shows the line's first 80 columns on the row it starts.
                    shown = not_replaced if mode == "batch" else [
                        screen_rows(line)[0] for line in not_replaced]
                    self.assertEqual([line for line in lines if line.startswith("Not repl")],
                                     shown)
                    self.assertEqual(wd.snapshot(), left)

    def test_a_failed_write_leaves_no_partial_new_listing(self):
        # Batch mode reports the failure for the directory and goes on: the new listing cut
        # short is gone first (the dialogue's own case is in e2e_faults).
        big = b"".join(b"F%05d.ZIP  Some file\r\n  | more\r\n" % i for i in range(4000))
        with Workdir({"FILES.BBS": big}) as wd:
            r = subprocess.run(["prlimit", "--fsize=65536", BBSJOIN] + BATCH + ["."],
                               cwd=wd.path, env=environment(), stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=TIMEOUT * 4)
            self.assertEqual(r.returncode, 101, r.stdout)
            self.assertEqual(wd.snapshot(), {b"FILES.BBS": big})


if __name__ == "__main__":
    unittest.main()
