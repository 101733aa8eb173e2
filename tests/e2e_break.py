"""Ctrl-Break (the interrupt key) and the signals that end the program: the screen, the exit
status, the files left behind and the terminal's mode afterwards."""

import os
import shutil
import signal
import tempfile
import unittest

from bbsterm import (BBSJOIN, COMPLETE, QUESTION_HYPHENS, QUESTION_SEPARATOR, Terminal,
                     Workdir, bbsjoin, reference_mode, status_line,
                     traced_environment)

STRACE = shutil.which("strace")


def big_listing(entries=600000):
    """A listing of about 70 MiB, and its new listing when both answers are yes."""
    head = b"FILE%06d.ZIP  Entry %d, with a description long enough to go on in a second-"
    tail = b"line, as descriptions do"
    listing = b"".join((head % (i, i)) + b"\r\n            | " + tail + b"\r\n"
                       for i in range(entries))
    joined = b"".join((head % (i, i))[:-1] + tail + b" \r\n" for i in range(entries))
    return listing, joined


def child_pid(pid):
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return int(f.read().split()[0])


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return ""


def open_files(pid):
    fd_dir = f"/proc/{pid}/fd"
    return {os.path.basename(os.readlink(os.path.join(fd_dir, fd))) for fd in os.listdir(fd_dir)}


class CtrlBreakTest(unittest.TestCase):
    def test_at_a_question(self):
        # Questions answered first, the question the break comes at, keys typed before it;
        # the screen lines it leaves.
        cases = [
            ([], QUESTION_SEPARATOR, "yes", [QUESTION_SEPARATOR + "yes^C"]),
            ([(QUESTION_SEPARATOR, "n")], QUESTION_HYPHENS, "",
             [QUESTION_SEPARATOR + "n", QUESTION_HYPHENS + "^C"]),
        ]
        for answered, question, typed, want in cases:
            with self.subTest(want[-1]), Workdir({"FILES.BBS": b"A.ZIP  x\r\n"}) as wd:
                with bbsjoin(wd) as term:
                    for q, line in answered:
                        term.answer(q, line)
                    term.wait_for(question.rstrip())
                    term.type(typed.encode())
                    term.wait_for(question + typed)
                    term.child.sendintr()
                    self.assertEqual(term.wait_exit(), 255, term.text())
                lines = term.lines()
                self.assertEqual(lines[2:2 + len(want) + 1], want + [""])
                self.assertEqual(term.cursor(), (2 + len(want), 0))
                self.assertNotIn(b"Runtime error", term.output)
                self.assertEqual(sorted(wd.names()), [b"FILES.BBS"])
                self.assertEqual(term.final_mode, reference_mode())

    @unittest.skipUnless(STRACE, "strace is needed to hold the run inside a join")
    def test_during_the_search_loop(self):
        # The break lands while the big listing is being joined: that listing is finished,
        # then the program ends right after its "Done.", before any further listing. Keys
        # typed meanwhile are discarded: a reader started after it finds none.
        listing, joined = big_listing()
        with Workdir({"FILES.BIG": listing, "FILES.SML": b"S.ZIP  small\r\n"}) as wd, \
                tempfile.TemporaryDirectory() as aside:
            small_first = [n for n in wd.names() if n.startswith(b"FILES.")][0] == b"FILES.SML"
            # strace stops the program at the big listing's first store of joined bytes, so
            # the break lands inside that join however fast the machine is. The small
            # listing, joined first or not at all, stores its few bytes in one call.
            log = os.path.join(aside, "trace")
            when = 2 if small_first else 1
            traced = [STRACE, "-f", "-o", log, "-e", "trace=pwrite64",
                      "-e", "inject=pwrite64:signal=SIGSTOP:when=%d" % when, BBSJOIN]
            script = ('trap : INT; "$@"; echo "[exit $?]"; '
                      'stty -icanon min 0 time 5; cat; echo "[end]"')
            with Terminal(["/bin/sh", "-c", script, "sh"] + traced, cwd=wd.path,
                          env=traced_environment()) as term:
                term.answer(QUESTION_SEPARATOR, "y")
                term.answer(QUESTION_HYPHENS, "y")
                term.wait_until(lambda: "stopped by SIGSTOP" in read_text(log), "stop")
                pid = child_pid(child_pid(term.child.pid))
                try:
                    # Written before the stop, but perhaps not yet read from the terminal.
                    term.wait_until(lambda: status_line("FILES.BIG", done=False) in term.lines(),
                                    "status line of FILES.BIG")
                    self.assertIn("FILES.BIG", open_files(pid))
                    term.type(b"typed ahead\r")
                    term.child.sendintr()
                finally:
                    os.kill(pid, signal.SIGCONT)
                self.assertEqual(term.wait_exit(), 0, term.text())
            lines = term.lines()
            at = lines.index(status_line("FILES.BIG"))
            self.assertEqual(lines[at + 1:at + 4], ["^C", "[exit 255]", "[end]"])
            self.assertEqual(lines[at + 4:], [""] * (len(lines) - at - 4))
            self.assertNotIn(COMPLETE, lines)
            self.assertNotIn(b"Runtime error", term.output)
            self.assertEqual(wd.read("_FILES.BIG"), joined)
            self.assertEqual(wd.exists("_FILES.SML"), small_first)
            self.assertEqual(status_line("FILES.SML") in lines, small_first)


class SignalTest(unittest.TestCase):
    def test_terminal_restored_then_ended_by_the_signal(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig.name), Workdir({"FILES.BBS": b"A.ZIP  x\r\n"}) as wd:
                with bbsjoin(wd) as term:
                    term.wait_for(QUESTION_SEPARATOR.rstrip())
                    term.child.kill(sig)
                    self.assertIsNone(term.wait_exit())
                self.assertEqual(term.signal, sig)
                self.assertEqual(term.final_mode, reference_mode())
                self.assertEqual(sorted(wd.names()), [b"FILES.BBS"])


    def test_hang_up_while_hang_ups_are_ignored(self):
        # Started with SIGHUP ignored (nohup), the program outlives the hang-up; the read at
        # the question then fails and ends the run with the failure report.
        with Workdir({"FILES.BBS": b"A.ZIP  x\r\n"}) as wd:
            out, err = os.path.join(wd.path, "out.txt"), os.path.join(wd.path, "err.txt")
            script = 'trap "" HUP; exec "$0" >"$1" 2>"$2"'
            with Terminal(["/bin/sh", "-c", script, BBSJOIN, out, err], cwd=wd.path) as term:
                term.wait_for(QUESTION_SEPARATOR.rstrip())
                term.hang_up()
                self.assertEqual(term.wait_exit(), 162)
            self.assertEqual(wd.read("out.txt"), b"Runtime error 162 at 0002:0060.\r\n")
            self.assertEqual(wd.read("err.txt"), b"bbsjoin: terminal: Input/output error\n")
            self.assertEqual(sorted(wd.names()), [b"FILES.BBS", b"err.txt", b"out.txt"])


if __name__ == "__main__":
    unittest.main()
