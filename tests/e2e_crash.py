"""SIGKILL at random moments (seeded) of a run over several listings of a few MiB, to bbsjoin
and, separately, to bbscmd: after every kill each listing is whole, as its original or joined
text, under its name or its "_" name, and a second, undisturbed run leaves every listing
joined exactly once with no "_" file left.

The listings' joined text is a fixed point of the join (no continuation lines, no line ending
in a hyphen, and the hyphen question is answered N), so a listing already put in place that
the second run joins again keeps its bytes: "joined exactly once" is then checked exactly."""

import os
import random
import signal
import stat
import sys
import tempfile
import time
import unittest

from bbsterm import (BBSJOIN, COMPLETE, QUESTION_HYPHENS, QUESTION_SEPARATOR, Terminal, Workdir,
                     environment)

BBSCMD = os.environ["BBSCMD"]
SEED = 20240611
NAMES = ["FILES.BBS", "files.new", "Files.Old"]
LISTING_SIZE = 2 * 1024 * 1024
# Kills of each kind; the whole test stays within a few minutes on two cores.
JOIN_KILLS_ANYWHERE = 120
JOIN_KILLS_IN_REPLACEMENT = 60
CMD_KILLS = {"del": 60, "rename": 60}
WORDS = [b"archive", b"utility", b"DOS", b"update", b"fast", b"small", b"patch", b"v2.1",
         b"|bar", b"tool", b"game", b"(c)", b"1994", b"docs", b"source", b"x"]


def make_listing(rng, tag, size):
    """A listing of about `size` bytes with "|" separators, and its text joined with a
    separator and without hyphen stripping."""
    raw, joined = [], []
    total = i = 0
    while total < size:
        entry = b"%s%05d.ZIP  " % (tag, i) + b" ".join(rng.choices(WORDS, k=rng.randint(1, 5)))
        lines = [entry + b" " * rng.randint(0, 2)]
        pieces = [entry + b" "]
        for _ in range(rng.randint(0, 4)):
            text = b" ".join(rng.choices(WORDS, k=rng.randint(1, 6)))
            lines.append(b" " * rng.randint(1, 13) + b"| " + text + b" " * rng.randint(0, 1))
            pieces.append(text + b" ")
        chunk = b"\r\n".join(lines) + b"\r\n"
        raw.append(chunk)
        joined.append(b"".join(pieces))
        total += len(chunk)
        i += 1
    return b"".join(raw), b"\r\n".join(joined)


def gone(pid):
    """True once process `pid` has ended (a zombie that no one reaps has ended too)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError):
        return True


class CrashTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rng = random.Random(SEED)
        cls.listings = {}
        for n, name in enumerate(NAMES):
            cls.listings[name] = make_listing(rng, b"F%d" % n, LISTING_SIZE)
        cls.tools = tempfile.TemporaryDirectory()
        cls.pids = os.path.join(cls.tools.name, "pids")
        # The command processor, announcing its process id before it becomes bbscmd.
        cls.comspec = os.path.join(cls.tools.name, "comspec")
        with open(cls.comspec, "w") as f:
            f.write('#!/bin/sh\necho $$ >>"%s"\nexec "%s" "$@"\n' % (cls.pids, BBSCMD))
        os.chmod(cls.comspec, stat.S_IRWXU)
        cls.env = environment(cls.comspec)

    @classmethod
    def tearDownClass(cls):
        cls.tools.cleanup()

    def command_pids(self):
        try:
            with open(self.pids) as f:
                return [int(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def start(self, wd):
        """Starts a run in `wd` and answers both questions: Y (separators), N (hyphens)."""
        if os.path.exists(self.pids):
            os.remove(self.pids)
        term = Terminal([BBSJOIN], cwd=wd.path, env=self.env)
        # pexpect's default pauses (before each send, after closing) would take most of the
        # time of a trial.
        term.child.delaybeforesend = None
        term.child.ptyproc.delayafterclose = 0
        term.answer(QUESTION_SEPARATOR, "y")
        term.wait_for(QUESTION_HYPHENS.rstrip())
        return term

    def finish(self, term):
        """Waits for the run and for any command processor it left running."""
        term.wait_exit()
        term.close()
        deadline = time.monotonic() + 30
        while not all(gone(pid) for pid in self.command_pids()):
            self.assertLess(time.monotonic(), deadline, "command processor still running")
            time.sleep(0.001)

    def check_whole(self, wd, what):
        """Every listing's original or joined text is whole under its name or its "_" name."""
        for name, (original, joined) in self.listings.items():
            under_name = wd.read(name) if wd.exists(name) else None
            under_new = wd.read("_" + name) if wd.exists("_" + name) else None
            ok = under_name in (original, joined) or under_new == joined
            sizes = [None if d is None else len(d) for d in (under_name, under_new)]
            self.assertTrue(ok, "%s: %s lost (sizes under both names: %s)" % (what, name, sizes))

    def check_second_run(self, wd, what):
        term = self.start(wd)
        term.type(b"n\r")
        self.finish(term)
        self.assertEqual(term.exit_code, 0, "%s: %s" % (what, term.text()))
        self.assertIn(COMPLETE, term.lines())
        want = {name.encode(): joined for name, (_, joined) in self.listings.items()}
        self.assertEqual(wd.snapshot(), want, what)

    def phase(self, wd):
        """Which stage the directory shows: "join" (every old listing still there), "del" (some
        deleted, none renamed yet), "rename" (some new listing in place), "done"."""
        names = set(wd.names())
        olds = [n for n in NAMES if n.encode() in names]
        news = [n for n in NAMES if b"_" + n.encode() in names]
        if not news and len(olds) == len(NAMES):
            return "done" if all(wd.read(n) == self.listings[n][1] for n in NAMES) else "join"
        if len(olds) == len(NAMES) and all(wd.read(n) == self.listings[n][0] for n in NAMES):
            return "join"
        if all(not wd.exists(n) or wd.read(n) == self.listings[n][0] for n in NAMES):
            return "del"
        return "rename"

    def trial_dir(self):
        return Workdir({name: original for name, (original, _) in self.listings.items()})

    def test_kills(self):
        rng = random.Random(SEED)
        started = time.monotonic()

        # Undisturbed runs: their result is the joined text computed here, and their length
        # (from the last answer to the exit) bounds the kill delays.
        run_times = []
        for _ in range(3):
            with self.trial_dir() as wd:
                term = self.start(wd)
                t0 = time.monotonic()
                term.type(b"n\r")
                while term.child.isalive():
                    term.pump(0.0005)
                run_times.append(time.monotonic() - t0)
                self.finish(term)
                self.assertEqual(term.exit_code, 0, term.text())
                self.assertEqual(wd.snapshot(),
                                 {n.encode(): j for n, (_, j) in self.listings.items()})
        run_time = sorted(run_times)[1]

        counts = {}

        def count(kind, phase):
            counts.setdefault(kind, {}).setdefault(phase, 0)
            counts[kind][phase] += 1

        plan = ([("bbsjoin", None)] * JOIN_KILLS_ANYWHERE +
                [("bbsjoin", "replacement")] * JOIN_KILLS_IN_REPLACEMENT +
                [("bbscmd", c) for c, n in CMD_KILLS.items() for _ in range(n)])
        rng.shuffle(plan)
        for number, (target, when) in enumerate(plan):
            what = "trial %d: kill %s %s" % (number, target, when or "anywhere")
            with self.trial_dir() as wd:
                term = self.start(wd)
                term.type(b"n\r")
                if target == "bbsjoin" and when is None:
                    time.sleep(rng.uniform(0, run_time * 1.1))
                    victim = term.child.pid
                else:
                    # Wait for the command processor's start (the first for del, the second
                    # for rename), then a moment more: a whole command takes a millisecond or two.
                    needed = 2 if when == "rename" else 1
                    deadline = time.monotonic() + 30
                    while len(self.command_pids()) < needed and term.child.isalive():
                        self.assertLess(time.monotonic(), deadline, what)
                        time.sleep(0.0002)
                    time.sleep(rng.uniform(0, 0.002))
                    pids = self.command_pids()
                    victim = term.child.pid if target == "bbsjoin" else pids[needed - 1]
                alive = not gone(victim)
                if alive:
                    try:
                        os.kill(victim, signal.SIGKILL)
                    except ProcessLookupError:
                        alive = False
                self.finish(term)
                if target == "bbsjoin" and alive and term.signal != signal.SIGKILL:
                    alive = False  # it had ended by itself just before
                phase = self.phase(wd) if alive else "after its end"
                count(target + (" during " + when if when else ""), phase)
                self.check_whole(wd, what)
                self.check_second_run(wd, what)

        elapsed = time.monotonic() - started
        report = ["%d trials in %.1f s; undisturbed run %.0f ms; listings %d x %d bytes" %
                  (len(plan), elapsed, run_time * 1000, len(NAMES), LISTING_SIZE)]
        for kind, phases in sorted(counts.items()):
            report.append("  kill %s: %s" % (kind, ", ".join(
                "%s %d" % (p, n) for p, n in sorted(phases.items()))))
        sys.stderr.write("\n".join(report) + "\n")
        # The kills must really spread over the stages, or the test proves little.
        join_phases = counts.get("bbsjoin", {})
        self.assertGreater(join_phases.get("join", 0), JOIN_KILLS_ANYWHERE // 4, report)
        replacement = counts.get("bbsjoin during replacement", {})
        self.assertGreater(replacement.get("del", 0) + replacement.get("rename", 0), 0, report)


if __name__ == "__main__":
    unittest.main()
