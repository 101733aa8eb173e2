"""Crash consistency: bbsjoin, and separately bbscmd, killed at every system call that changes
the disk, one trial per call, over a run of a few listings.

An undisturbed run under strace first lists the calls each program makes; every call that
changes the disk (an open for writing, a write to a file of the directory, a close of a file
opened for writing, and every fsync, unlink, rename, link, chmod, chown, truncate, lock, ...)
is a crash point. Each trial then runs the program with strace delivering SIGKILL on entry to
exactly that call (-e inject=NAME:signal=KILL:when=N, counted per syscall and per thread, as
strace counts), so the directory is left as it was between the call before and this one. After
every kill each listing is whole, as its original or joined text, under its name or its "_"
name, and a second, undisturbed run leaves every listing joined exactly once, no "_" left.

The trial's own trace proves the kill: every trial must end in one, on exactly the call aimed
at when the program has one thread (strace counts per thread, so with more another thread may
reach the same count first: a kill all the same, reported). The points are printed per program
and per call, and a kind of call a program must make that no kill hit fails the test. A few kills at random moments follow
as an extra, with the same checks and no claim of coverage.

The listings' joined text is a fixed point of the join (no continuation lines, no line ending
in a hyphen, and the hyphen question is answered N), so a listing already put in place that
the second run joins again keeps its bytes: "joined exactly once" is then checked exactly."""

import os
import random
import re
import shutil
import signal
import stat
import sys
import tempfile
import time
import unittest

from bbsterm import (BBSCMD, BBSJOIN, COMPLETE, QUESTION_HYPHENS, QUESTION_SEPARATOR, Terminal,
                     Workdir, environment, traced_environment)

STRACE = shutil.which("strace")
SEED = 20240611
# Sizes chosen around the joiner's 256 KiB output blocks: one, two and three writes.
LISTINGS = [("FILES.BBS", 420_000), ("files.new", 40_000), ("Files.Old", 700_000)]
RANDOM_KILLS = {"bbsjoin": 12, "bbscmd": 8}
WORDS = [b"archive", b"utility", b"DOS", b"update", b"fast", b"small", b"patch", b"v2.1",
         b"|bar", b"tool", b"game", b"(c)", b"1994", b"docs", b"source", b"x"]

# System calls that can change the disk, by kind. A "?" tells strace to pass over a name this
# architecture lacks.
KINDS = {
    "open": ["open", "openat", "openat2", "creat"],
    "write": ["write", "pwrite64", "writev", "pwritev", "pwritev2", "copy_file_range",
              "sendfile", "fallocate"],
    "sync": ["fsync", "fdatasync", "sync_file_range", "syncfs", "sync"],
    "close": ["close", "close_range"],
    "unlink": ["unlink", "unlinkat", "rmdir"],
    "rename": ["rename", "renameat", "renameat2", "link", "linkat", "symlink", "symlinkat"],
    "attributes": ["chmod", "fchmod", "fchmodat", "chown", "fchown", "fchownat", "lchown",
                   "truncate", "ftruncate", "utimensat", "futimesat", "setxattr", "fsetxattr",
                   "mkdir", "mkdirat", "mknod", "mknodat"],
    "lock": ["flock", "fcntl"],
}
KIND_OF = {name: kind for kind, names in KINDS.items() for name in names}
TRACE_SET = "trace=" + ",".join("?" + name for name in KIND_OF)
# strace follows the program's threads; a child it starts is let go at its exec.
STRACE_OPTIONS = ["-f", "--detach-on=execve", "-q", "-y", "-e", TRACE_SET]
# Kinds every run of each program makes, or the test has missed what matters.
REQUIRED = {"bbsjoin": {"open", "write", "sync", "close"},
            "bbscmd del": {"unlink", "sync"},
            "bbscmd rename": {"rename", "sync"}}

ENTRY = re.compile(r"^(\d+) +(\w+)\((.*)$")
RESUMED = re.compile(r"^(\d+) +<\.\.\. (\w+) resumed>(.*)$")
KILLED = re.compile(r"^(\d+) +\+\+\+ killed by SIGKILL")
FD_PATH = re.compile(r"^(\d+)<(.*?)>")
OPEN_PATH = re.compile(r'^(?:(?:AT_FDCWD|\d+)<(.*?)>, )?"(.*?)"')
WRITE_ACCESS = re.compile(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC")
LOCKING_FCNTL = re.compile(r"F_SETLKW?|F_OFD_SETLKW?")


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
    return b"".join(raw), b"".join(line + b"\r\n" for line in joined)


class Call:
    """One system call of a trace: its thread (by order of appearance), name, number among
    that thread's calls of the same name (from 1, as strace counts for when=), arguments as
    printed and result ("?" for a call the process did not live to finish)."""

    def __init__(self, thread, name, number, args):
        self.thread, self.name, self.number, self.args = thread, name, number, args
        self.result = None

    def point(self):
        return (self.thread, self.name, self.number)


def read_trace(path):
    """The calls of an strace -f -y output file, in order, and the threads killed by SIGKILL."""
    calls, threads, counts, pending, killed = [], {}, {}, {}, set()
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = ENTRY.match(line)
            if m:
                tid, name, rest = m.groups()
                thread = threads.setdefault(tid, len(threads))
                counts[thread, name] = counts.get((thread, name), 0) + 1
                call = Call(thread, name, counts[thread, name], rest)
                calls.append(call)
                if rest.endswith("<unfinished ...>"):
                    pending[tid] = call
                else:
                    call.result = rest.rsplit(" = ", 1)[-1]
                continue
            m = RESUMED.match(line)
            if m and m.group(1) in pending:
                call = pending.pop(m.group(1))
                call.args += m.group(3)
                call.result = m.group(3).rsplit(" = ", 1)[-1]
                continue
            m = KILLED.match(line)
            if m and m.group(1) in threads:
                killed.add(threads[m.group(1)])
                if m.group(1) in pending:
                    pending.pop(m.group(1)).result = "?"
    return calls, killed


def crash_points(calls, directory):
    """The calls of `calls` that change the disk: opens for writing and writes only of files
    in `directory` (not the terminal), closes only of files opened for writing there, fcntl
    only when it locks."""
    inside = os.path.realpath(directory) + "/"
    written = set()  # descriptors opened for writing, as (thread, fd)
    points = []
    for call in calls:
        kind = KIND_OF.get(call.name)
        fd = FD_PATH.match(call.args)
        if kind == "open":
            path = OPEN_PATH.match(call.args)
            if path and not os.path.join(path.group(1) or "", path.group(2)).startswith(inside):
                continue  # the terminal, for one
            if call.name == "creat" or WRITE_ACCESS.search(call.args):
                points.append(call)
                ret = FD_PATH.match(call.result or "")
                if ret:
                    written.add(ret.group(1))
        elif kind == "write":
            if fd and fd.group(2).startswith(inside):
                points.append(call)
        elif kind == "close":
            if call.name == "close_range" or (fd and fd.group(1) in written):
                points.append(call)
                if fd:
                    written.discard(fd.group(1))
        elif call.name == "fcntl":
            if LOCKING_FCNTL.search(call.args):
                points.append(call)
        elif kind is not None:
            points.append(call)
    return points


def gone(pid):
    """True once process `pid` has ended (a zombie that no one reaps has ended too)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError):
        return True


@unittest.skipUnless(STRACE, "strace is not installed (scripts/setup installs it)")
class CrashTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rng = random.Random(SEED)
        cls.listings = {}
        for n, (name, size) in enumerate(LISTINGS):
            cls.listings[name] = make_listing(rng, b"F%d" % n, size)
        cls.tools = tempfile.TemporaryDirectory(prefix="bbsjoin-crash-")
        cls.control = os.path.join(cls.tools.name, "control")
        # The command processor: bbscmd, under strace with the options in control/options.N
        # for its Nth run (1: del, 2: rename) where that file exists; it announces its
        # process id first, so that a run can wait for it.
        cls.comspec = os.path.join(cls.tools.name, "comspec")
        with open(cls.comspec, "w") as f:
            f.write('#!/bin/sh\nset -f\nc="%s"\n'
                    'n=$(( $(cat "$c/runs" 2>/dev/null || echo 0) + 1 ))\n'
                    'echo "$n" >"$c/runs"\necho $$ >>"$c/pids"\n'
                    'if [ -f "$c/options.$n" ]; then\n'
                    '  exec "%s" -o "$c/trace.$n" $(cat "$c/options.$n") -- "%s" "$@"\nfi\n'
                    'exec "%s" "$@"\n' % (cls.control, STRACE, BBSCMD, BBSCMD))
        os.chmod(cls.comspec, stat.S_IRWXU)
        cls.env = environment(cls.comspec)
        cls.traced_env = traced_environment(cls.env)

    @classmethod
    def tearDownClass(cls):
        cls.tools.cleanup()

    def reset_control(self, bbscmd_options=None):
        """Empties the control directory; `bbscmd_options` maps a run number of bbscmd to the
        strace options it runs under."""
        shutil.rmtree(self.control, ignore_errors=True)
        os.mkdir(self.control)
        for run, options in (bbscmd_options or {}).items():
            with open(os.path.join(self.control, "options.%d" % run), "w") as f:
                f.write(" ".join(options))

    def command_pids(self):
        try:
            with open(os.path.join(self.control, "pids")) as f:
                return [int(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def run_bbsjoin(self, wd, prefix=(), env=None, kill_after=None):
        """Runs bbsjoin (behind `prefix`) in `wd`, answering Y (separators) and N (hyphens),
        to its end; with `kill_after` seconds, SIGKILL goes to it that long after the last
        answer. Waits for any command processor it left running; returns the ended Terminal."""
        term = Terminal(list(prefix) + [BBSJOIN], cwd=wd.path, env=env or self.env)
        try:
            # pexpect's default pauses (before each send, after closing) would take most of
            # the time of a trial.
            term.child.delaybeforesend = None
            term.child.ptyproc.delayafterclose = 0
            try:
                term.answer(QUESTION_SEPARATOR, "y")
                term.answer(QUESTION_HYPHENS, "n")
            except AssertionError:
                # A kill may land before the questions, on the lock of the directory.
                if not term.output_ended():
                    raise
            if kill_after is not None:
                time.sleep(kill_after)
                try:
                    os.kill(term.child.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            term.wait_exit(timeout=120)
        finally:
            term.close()
        self.wait_command_processors_gone("command processor still running")
        return term

    def wait_command_processors_gone(self, what):
        """Waits until every command processor bbsjoin started has ended: one killed with
        its parent may still be working on the directory."""
        deadline = time.monotonic() + 120
        while not all(gone(pid) for pid in self.command_pids()):
            self.assertLess(time.monotonic(), deadline, what)
            time.sleep(0.001)

    def trial_dir(self):
        return Workdir({name: original for name, (original, _) in self.listings.items()})

    def joined(self):
        return {name.encode(): joined for name, (_, joined) in self.listings.items()}

    def check_whole(self, wd, what):
        """Every listing's original or joined text is whole under its name or its "_" name."""
        for name, (original, joined) in self.listings.items():
            under_name = wd.read(name) if wd.exists(name) else None
            under_new = wd.read("_" + name) if wd.exists("_" + name) else None
            ok = under_name in (original, joined) or under_new == joined
            sizes = [None if d is None else len(d) for d in (under_name, under_new)]
            self.assertTrue(ok, "%s: %s lost (sizes under both names: %s)" % (what, name, sizes))

    def check_second_run(self, wd, what):
        self.reset_control()
        term = self.run_bbsjoin(wd)
        self.assertEqual(term.exit_code, 0, "%s: %s" % (what, term.text()))
        self.assertIn(COMPLETE, term.lines())
        self.assertEqual(wd.snapshot(), self.joined(), what)

    def check_hit(self, trace, point, single_thread, what):
        """The trial's trace shows the kill on entry to the call aimed at. Returns whether it
        did; with more than one thread another may reach the same number first, which is a
        kill all the same but not this point."""
        calls, killed = read_trace(trace)
        self.assertTrue(killed, "%s: the injection missed: the run was not killed" % what)
        hit = any(c.point() == point and c.result == "?" for c in calls) and point[0] in killed
        if single_thread:
            self.assertTrue(hit, "%s: the kill missed its call" % what)
        return hit

    def trace_run(self, wd, program):
        """An undisturbed run under strace: the calls of bbsjoin, or of bbscmd's two runs."""
        if program == "bbsjoin":
            self.reset_control()
            trace = os.path.join(self.tools.name, "bbsjoin.trace")
            term = self.run_bbsjoin(wd, [STRACE, "-o", trace] + STRACE_OPTIONS + ["--"],
                                    env=self.traced_env)
            traces = {"bbsjoin": trace}
        else:
            self.reset_control({1: STRACE_OPTIONS, 2: STRACE_OPTIONS})
            term = self.run_bbsjoin(wd, env=self.traced_env)
            traces = {"bbscmd del": os.path.join(self.control, "trace.1"),
                      "bbscmd rename": os.path.join(self.control, "trace.2")}
        self.assertEqual(term.exit_code, 0, term.text())
        self.assertEqual(wd.snapshot(), self.joined())
        out = {}
        for label, trace in traces.items():
            calls, _ = read_trace(trace)
            out[label] = (crash_points(calls, wd.path), len({c.thread for c in calls}))
        return out

    def test_kill_at_every_call_that_changes_the_disk(self):
        started = time.monotonic()
        plan = {}
        for program in ("bbsjoin", "bbscmd"):
            with self.trial_dir() as wd:
                plan.update(self.trace_run(wd, program))

        report, missed, uncovered = [], [], []
        for label, (points, threads) in plan.items():
            counts, hits = {}, {}
            for call in points:
                counts[call.name] = counts.get(call.name, 0) + 1
                what = "%s: kill at %s #%d of thread %d" % (label, call.name, call.number,
                                                             call.thread)
                inject = ["-e", "inject=%s:signal=KILL:when=%d" % (call.name, call.number)]
                with self.trial_dir() as wd:
                    if label == "bbsjoin":
                        self.reset_control()
                        trace = os.path.join(self.tools.name, "trial.trace")
                        self.run_bbsjoin(wd, [STRACE, "-o", trace] + STRACE_OPTIONS + inject +
                                         ["--"], env=self.traced_env)
                    else:
                        run = 1 if label == "bbscmd del" else 2
                        self.reset_control({run: STRACE_OPTIONS + inject})
                        self.run_bbsjoin(wd, env=self.traced_env)
                        trace = os.path.join(self.control, "trace.%d" % run)
                    if self.check_hit(trace, call.point(), threads == 1, what):
                        hits[call.name] = hits.get(call.name, 0) + 1
                    else:
                        missed.append(what)
                    self.check_whole(wd, what)
                    self.check_second_run(wd, what)
            report.append("  %s (%d thread%s): %d crash points, %d hit exactly: %s" % (
                label, threads, "" if threads == 1 else "s", len(points), sum(hits.values()),
                ", ".join("%s %d" % item for item in sorted(counts.items()))))
            covered = {KIND_OF[name] for name in hits}
            uncovered += ["%s: %s" % (label, kind) for kind in sorted(REQUIRED[label] - covered)]
        report.insert(0, "crash points in %.1f s; listings %s bytes" % (
            time.monotonic() - started,
            " + ".join(str(len(o)) for o, _ in self.listings.values())))
        if missed:
            report.append("  killed elsewhere (another thread came first): " + "; ".join(missed))
        sys.stderr.write("\n".join(report) + "\n")
        self.assertEqual(uncovered, [], "kinds of call never killed at\n" + "\n".join(report))

    def test_kill_at_random_moments(self):
        # Between the crash points nothing on disk changes, so these prove nothing more unless
        # the programs change the disk in a way the points miss; they are cheap insurance.
        rng = random.Random(SEED)
        run_times = []
        for _ in range(3):
            with self.trial_dir() as wd:
                self.reset_control()
                t0 = time.monotonic()
                self.run_bbsjoin(wd)
                run_times.append(time.monotonic() - t0)
        run_time = sorted(run_times)[1]
        for number in range(RANDOM_KILLS["bbsjoin"]):
            what = "random kill %d of bbsjoin" % number
            with self.trial_dir() as wd:
                self.reset_control()
                self.run_bbsjoin(wd, kill_after=rng.uniform(0, run_time))
                self.check_whole(wd, what)
                self.check_second_run(wd, what)
        for number in range(RANDOM_KILLS["bbscmd"]):
            what = "random kill %d of bbscmd" % number
            with self.trial_dir() as wd:
                self.reset_control()
                term = Terminal([BBSJOIN], cwd=wd.path, env=self.env)
                try:
                    term.child.delaybeforesend = None
                    term.child.ptyproc.delayafterclose = 0
                    term.answer(QUESTION_SEPARATOR, "y")
                    term.answer(QUESTION_HYPHENS, "n")
                    needed = 1 + number % 2
                    deadline = time.monotonic() + 120
                    while len(self.command_pids()) < needed and term.child.isalive():
                        self.assertLess(time.monotonic(), deadline, what)
                        time.sleep(0.0002)
                    time.sleep(rng.uniform(0, 0.002))
                    pids = self.command_pids()
                    if len(pids) >= needed:
                        try:
                            os.kill(pids[needed - 1], signal.SIGKILL)
                        except ProcessLookupError:
                            pass
                    term.wait_exit(timeout=120)
                finally:
                    term.close()
                self.wait_command_processors_gone(what)
                self.check_whole(wd, what)
                self.check_second_run(wd, what)


if __name__ == "__main__":
    unittest.main()
