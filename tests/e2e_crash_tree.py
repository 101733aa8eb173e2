"""Crash consistency of a nightly batch run: `bbsjoin --recursive` over a few areas, killed
(the whole process tree: bbsjoin, its threads and every command processor it started) before
each system call of the run that changes the disk, counted across the tree in the order the
calls are made (tests/crash_tracer.cpp says which calls count). After each kill every listing
is whole under its name or its "_" name; then the same command, run once more, must leave
every listing joined under its own name, no "_" file behind, exit 0, and name each listing it
put back from a "_" file that an interrupted run left.

The listings' joined text is a fixed point of the join with the answers used (separator yes,
hyphens kept), so a listing already put in place that the rerun keeps or joins again keeps its
bytes, and "joined exactly once" is checked exactly. The same holds for a run given one
listing of an area: that listing alone is joined, and every other one of its area keeps its
bytes under its own name or its "_" name through every kill."""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from bbsterm import BBSJOIN, TIMEOUT, environment, traced_environment
from e2e_crash import make_listing

TRACER = os.environ.get("CRASH_TRACER", "")
SEED = 20240612
COMMAND = [BBSJOIN, "--separator=yes", "--strip-hyphens=no", "--recursive", "areas"]
# One listing of an area named: the others there are kept by copy through the replacement.
ONE = "areas/dos/files.new"
ONE_COMMAND = [BBSJOIN, "--separator=yes", "--strip-hyphens=no", ONE]
# Areas of a board; sizes around the joiner's 256 KiB output blocks for one listing.
LISTINGS = [("areas/dos/FILES.BBS", 300_000), ("areas/dos/files.new", 3_000),
            ("areas/games/Files.Bbs", 5_000), ("areas/misc/old/FILES.BBS", 2_000)]
# Already joined: kept by copy, so that the deletion cannot take it.
KEPT = ("areas/misc/old/FILES.OLD", b"OLD.ZIP    Joined long ago \r\nNEW.ZIP    Also \r\n")


@unittest.skipUnless(TRACER and os.path.exists(TRACER), "crash_tracer is built on Linux only")
class TreeCrashTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rng = random.Random(SEED)
        cls.tools = tempfile.TemporaryDirectory(prefix="bbsjoin-crash-tree-")
        cls.template = os.path.join(cls.tools.name, "template")
        cls.original, cls.joined = {}, {}
        for n, (rel, size) in enumerate(LISTINGS):
            cls.original[rel], cls.joined[rel] = make_listing(rng, b"T%d" % n, size)
        cls.original[KEPT[0]] = cls.joined[KEPT[0]] = KEPT[1]
        for rel, data in cls.original.items():
            path = os.path.join(cls.template, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        cls.env = traced_environment(environment())

    @classmethod
    def tearDownClass(cls):
        cls.tools.cleanup()

    def fresh_tree(self):
        root = os.path.join(self.tools.name, "run")
        shutil.rmtree(root, ignore_errors=True)
        shutil.copytree(self.template, root)
        return root

    def snapshot(self, root):
        out = {}
        for dirpath, _, filenames in os.walk(root):
            for name in filenames:
                with open(os.path.join(dirpath, name), "rb") as f:
                    out[os.path.relpath(os.path.join(dirpath, name), root)] = f.read()
        return out

    def traced(self, root, kill_at=None, command=COMMAND):
        """The command under the tracer; returns its exit status and log lines."""
        log = os.path.join(self.tools.name, "trace.log")
        argv = [TRACER, "--under", os.path.join(root, "areas"), "--log", log]
        if kill_at is not None:
            argv += ["--kill-at", str(kill_at)]
        r = subprocess.run(argv + ["--"] + command, cwd=root, env=self.env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT * 4)
        with open(log) as f:
            return r, f.read().splitlines()

    def check_whole(self, root, what, joined):
        """Every listing's original or joined text is whole under its name, or its joined
        text under its "_" name."""
        files = self.snapshot(root)
        for rel in self.original:
            new = os.path.join(os.path.dirname(rel), "_" + os.path.basename(rel))
            ok = (files.get(rel) in (self.original[rel], joined[rel]) or
                  files.get(new) == joined[rel])
            self.assertTrue(ok, "%s: %s lost" % (what, rel))

    def test_kill_before_every_call_that_changes_the_disk(self):
        self.kill_before_every_call(COMMAND, self.joined)

    def test_kill_before_every_call_of_a_run_given_one_listing(self):
        joined = dict(self.original, **{ONE: self.joined[ONE]})
        self.kill_before_every_call(ONE_COMMAND, joined)

    def kill_before_every_call(self, command, joined):
        started = time.monotonic()
        root = self.fresh_tree()
        r, log = self.traced(root, command=command)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.snapshot(root), joined)
        total = int(log[-1].split()[1])
        calls = [line.split()[2] for line in log[:-1]]
        self.assertEqual(len(calls), total)
        # What the run must do, or the trace has missed what matters.
        for name in ("openat", "pwrite64", "fsync", "unlinkat", "renameat2"):
            self.assertIn(name, calls)

        with_completion = []
        for n in range(1, total + 1):
            what = "kill at call %d of %d (%s)" % (n, total, log[n - 1])
            root = self.fresh_tree()
            r, trial = self.traced(root, kill_at=n, command=command)
            self.assertIn("killed %d" % n, trial, what)
            self.check_whole(root, what, joined)
            files = self.snapshot(root)
            expected = sorted(
                "Completed: %s (from _%s, left by an interrupted run)" % ((os.path.basename(rel),) * 2)
                for rel in self.original
                if rel not in files and
                os.path.join(os.path.dirname(rel), "_" + os.path.basename(rel)) in files)
            rerun = subprocess.run(command, cwd=root, env=self.env, stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=TIMEOUT * 4)
            out = rerun.stdout.decode().splitlines()
            self.assertEqual(rerun.returncode, 0, "%s: %s %s" % (what, out, rerun.stderr))
            self.assertEqual(self.snapshot(root), joined, what)
            self.assertEqual(sorted(line for line in out if line.startswith("Completed")),
                             expected, what)
            self.assertIn(" %d completed, " % len(expected), out[-1], what)
            if expected:
                with_completion.append(n)
        # The kills between the command processor's deletion and its renaming.
        self.assertTrue(with_completion, "no kill left a listing to complete")
        sys.stderr.write("%d calls that change the disk, one kill before each; %d reruns "
                         "completed a listing (kills at %s); %.1f s\n" % (
                             total, len(with_completion),
                             ", ".join(map(str, with_completion)),
                             time.monotonic() - started))


if __name__ == "__main__":
    unittest.main()
