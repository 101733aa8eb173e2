"""Putting the new listings in place at the end of a run: through the default command
processor and through COMSPEC, after an interrupted run, when the command processor fails,
with a Ctrl-Break while it runs, and from an installed copy."""

import os
import shutil
import subprocess
import tempfile
import unittest

from bbsterm import (COMPLETE, CTRL_C, QUESTION_HYPHENS, QUESTION_SEPARATOR, Terminal, Workdir,
                     bbsjoin, environment, run_answered, status_line)

BBSCMD = os.environ["BBSCMD"]
BUILD_DIR = os.environ["BBSJOIN_BUILD_DIR"]
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")


def listing(tag):
    return b"A.ZIP  First of " + tag + b"\r\n   | more of " + tag + b"\r\nB.ZIP  Second\r\n"


def joined(tag):
    """listing(tag) joined with a separator and without stripping hyphens."""
    return b"A.ZIP  First of " + tag + b" more of " + tag + b" \r\nB.ZIP  Second \r\n"


def not_replaced(name, reason):
    return f"Not replaced: {name} ({reason}; new listing kept as _{name})"


def screen_rows(line):
    """`line` as an 80-column screen shows it: cut after each 80th column, so that a line of 80
    leaves an empty one behind it."""
    return [line[i:i + 80] for i in range(0, len(line) + 1, 80)]


def listings_shown(lines):
    """The names on the status lines, in the order the run took them."""
    return [line[len("Reformatting "):].split()[0] for line in lines
            if line.startswith("Reformatting ")]


def calls_made(path):
    if not os.path.exists(path):
        return 0
    with open(path) as f:
        return len(f.readlines())


class ReplacementTest(unittest.TestCase):
    def test_every_listing_is_rewritten_in_place_under_its_exact_name(self):
        names = ["FILES.BBS", "files.bbs", "Files.Bbs", "FILES", "files.tar.gz"]
        with Workdir({n: listing(n.encode()) for n in names} | {"README": b"other"}) as wd:
            term = run_answered(wd, "y", "n", env=environment())
            self.assertEqual(term.exit_code, 0, term.text())
            self.assertIn("\n\n" + COMPLETE + "\n", term.text())
            want = {n.encode(): joined(n.encode()) for n in names} | {b"README": b"other"}
            self.assertEqual(wd.snapshot(), want)

    def test_the_next_run_finishes_an_interrupted_one(self):
        cases = [
            # Stopped after the deletion: the run finds no listing and only renames.
            ({"_FILES.BBS": joined(b"1"), "_files.bak": joined(b"2")},
             {"FILES.BBS": joined(b"1"), "files.bak": joined(b"2")}, []),
            # Stopped in the middle of the deletion: one old listing is gone, one is still there.
            ({"_FILES.BBS": joined(b"1"), "FILES.BAK": listing(b"2"), "_FILES.BAK": joined(b"2")[:7]},
             {"FILES.BBS": joined(b"1"), "FILES.BAK": joined(b"2")}, ["FILES.BAK"]),
            # Stopped before the replacement, in the middle of a join.
            ({"FILES.BBS": listing(b"1"), "_FILES.BBS": joined(b"1")[:7]},
             {"FILES.BBS": joined(b"1")}, ["FILES.BBS"]),
            # Stopped in the middle of the renaming: one new listing is in place already.
            ({"FILES.BBS": joined(b"1"), "_FILES.BAK": joined(b"2")},
             {"FILES.BBS": joined(b"1"), "FILES.BAK": joined(b"2")}, ["FILES.BBS"]),
        ]
        for files, want, listed in cases:
            with self.subTest(files=sorted(files)), Workdir(files) as wd:
                term = run_answered(wd, "y", "n", env=environment())
                self.assertEqual(term.exit_code, 0, term.text())
                for name in listed:
                    self.assertIn(status_line(name), term.lines())
                self.assertIn(COMPLETE, term.lines())
                self.assertEqual(wd.snapshot(), {k.encode(): v for k, v in want.items()})

    def test_a_failed_replacement_is_reported_and_keeps_everything(self):
        with tempfile.TemporaryDirectory() as tools:
            failing = os.path.join(tools, "failing")
            with open(failing, "w") as f:
                f.write("#!/bin/sh\nexit 1\n")
            os.chmod(failing, 0o755)
            # A command processor that cannot be started is named with its reason; one that
            # starts and fails says nothing of its own.
            cases = [
                ("", '"" (error 002: No such file or directory)'),
                (os.path.join(tools, "missing"),
                 '"%s" (error 002: No such file or directory)' % os.path.join(tools, "missing")),
                (tools, '"%s" (error 005: Permission denied)' % tools),
                (failing, None),
            ]
            # Why, by what is on disk: nothing ran, or the old listings are still there.
            reasons = {None: "old listing not deleted"}
            for comspec, why in cases:
                with self.subTest(comspec=comspec), Workdir(
                        {"FILES.BBS": listing(b"1"), "files.bak": listing(b"2")}) as wd:
                    term = run_answered(wd, "y", "n", env=environment(comspec))
                    self.assertEqual(term.exit_code, 1, term.text())
                    lines = term.lines()
                    self.assertNotIn(COMPLETE, lines)
                    names = listings_shown(lines)
                    self.assertEqual(sorted(names), ["FILES.BBS", "files.bak"])
                    said = screen_rows("Command processor not started: " + why) if why else []
                    # In the order they were joined, after the empty line; nothing follows.
                    at = lines.index(status_line(names[-1])) + 1
                    why_not = reasons.get(why, "command processor not started")
                    shown = [""] + said + [row for n in names
                                           for row in screen_rows(not_replaced(n, why_not))]
                    self.assertEqual(lines[at:], shown + [""] * (len(lines) - at - len(shown)))
                    self.assertEqual(term.cursor(), (at + len(shown), 0))
                    self.assertEqual(wd.snapshot(), {
                        b"FILES.BBS": listing(b"1"), b"_FILES.BBS": joined(b"1"),
                        b"files.bak": listing(b"2"), b"_files.bak": joined(b"2")})

    def test_a_symbolic_link_named_like_a_listing_is_neither_read_nor_deleted(self):
        with Workdir({"FILES.BBS": listing(b"1")}) as wd, tempfile.TemporaryDirectory() as out:
            target = os.path.join(out, "elsewhere")
            with open(target, "wb") as f:
                f.write(listing(b"2"))
            os.symlink(target, wd.file("FILES.LNK"))
            os.symlink(target, wd.file("_FILES.OLD"))
            term = run_answered(wd, "y", "n", env=environment())
            self.assertEqual(term.exit_code, 0, term.text())
            self.assertNotIn(status_line("FILES.LNK"), term.lines())
            self.assertEqual(wd.snapshot(), {b"FILES.BBS": joined(b"1")})
            self.assertEqual(os.readlink(wd.file("FILES.LNK")), os.fsencode(target))
            self.assertEqual(os.readlink(wd.file("_FILES.OLD")), os.fsencode(target))
            with open(target, "rb") as f:
                self.assertEqual(f.read(), listing(b"2"))

    def test_a_break_while_the_command_processor_runs_ends_after_the_completion_line(self):
        for call in (1, 2):
            with self.subTest(call=call), tempfile.TemporaryDirectory() as tools, Workdir(
                    {"FILES.BBS": listing(b"1"), "FILES.BAK": listing(b"2")}) as wd:
                # Marks each call, then gives the break time to land while it runs.
                wrapper = os.path.join(tools, "slowcmd")
                with open(wrapper, "w") as f:
                    f.write(f'#!/bin/sh\necho "$*" >> {tools}/calls\nsleep 1\n'
                            f'exec {BBSCMD} "$@"\n')
                os.chmod(wrapper, 0o755)
                calls = os.path.join(tools, "calls")
                term = bbsjoin(wd, env=environment(wrapper))
                try:
                    term.answer(QUESTION_SEPARATOR, "y")
                    term.answer(QUESTION_HYPHENS, "n")
                    term.wait_until(lambda: calls_made(calls) == call, f"call {call}")
                    term.type(CTRL_C)
                    term.wait_exit()
                finally:
                    term.close()
                self.assertEqual(term.exit_code, 255, term.text())
                lines = term.lines()
                at = lines.index(COMPLETE)
                self.assertEqual(lines[at:at + 3], [COMPLETE, "^C", ""])
                with open(calls) as f:
                    self.assertEqual(f.read(), "/C del Files.* > NUL\n"
                                               "/C rename _Files.* files.* > NUL\n")
                self.assertEqual(wd.snapshot(),
                                 {b"FILES.BBS": joined(b"1"), b"FILES.BAK": joined(b"2")})


class InstalledTest(unittest.TestCase):
    def test_installed_copy_finds_its_command_processor_beside_itself(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            for path in ["bin/bbsjoin", "bin/bbscmd", "share/man/man1/bbsjoin.1",
                         "share/man/man1/bbscmd.1"]:
                self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)
            # Only the installed copies: the build tree's programs are out of reach.
            moved = os.path.join(prefix, "moved")
            shutil.copytree(os.path.join(prefix, "bin"), moved)
            for program in (os.path.join(prefix, "bin", "bbsjoin"), os.path.join(moved, "bbsjoin")):
                with self.subTest(program=program), Workdir({"FILES.BBS": listing(b"1")}) as wd:
                    with Terminal([program], cwd=wd.path, env=environment()) as term:
                        term.answer(QUESTION_SEPARATOR, "y")
                        term.answer(QUESTION_HYPHENS, "n")
                        self.assertEqual(term.wait_exit(), 0, term.text())
                    self.assertIn(COMPLETE, term.lines())
                    self.assertEqual(wd.snapshot(), {b"FILES.BBS": joined(b"1")})


if __name__ == "__main__":
    unittest.main()
