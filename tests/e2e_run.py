"""The run at the terminal: screen transcript, status lines, which files are listings, names
that hold escape sequences, redirected standard streams, failures and no terminal at all."""

import os
import stat
import subprocess
import unittest

from bbsterm import (BBSJOIN, COMPLETE, QUESTION_HYPHENS, QUESTION_SEPARATOR, TITLE,
                     Terminal, Workdir, bbsjoin, reference_mode, run_answered, status_line)

FILES_BBS = (b"UTILS.ZIP  Collection of small file-\r\n"
             b"           | management tools for DOS\r\n"
             b"           | updated weekly\r\n"
             b"README.TXT Read this first\r\n")
# Joined with a separator and without stripping hyphens.
FILES_BBS_JOINED = (b"UTILS.ZIP  Collection of small file- management tools for DOS updated "
                    b"weekly \r\nREADME.TXT Read this first \r\n")
FILES_BAK = b"OLD.ZIP    An old file\r\n           | still here\r\n"
FILES_BAK_JOINED = b"OLD.ZIP    An old file still here \r\n"


def listing_order(workdir):
    """The listings of `workdir` in the order its directory yields them."""
    return [os.fsdecode(n) for n in workdir.names()
            if n.upper() == b"FILES" or n.upper().startswith(b"FILES.")]


class TranscriptTest(unittest.TestCase):
    def test_two_listings(self):
        with Workdir({"FILES.BBS": FILES_BBS, "FILES.BAK": FILES_BAK}) as wd:
            order = listing_order(wd)
            # Old text in blue: clearing must blank it all in the colours under the cursor.
            before = b"\x1b[44m" + b"old text on the screen\r\n" * 30
            term = run_answered(wd, "y", "n", screen_before=before)
            self.assertEqual(term.exit_code, 0, term.text())
            want = [TITLE, "", QUESTION_SEPARATOR + "y", QUESTION_HYPHENS + "n", ""]
            want += [status_line(name) for name in order]
            want += ["", COMPLETE]
            self.assertEqual(term.lines(), want + [""] * (25 - len(want)))
            self.assertEqual(term.cursor(), (len(want), 0))
            backgrounds = {cell.bg for row in term.screen.buffer.values() for cell in row.values()}
            self.assertEqual(backgrounds, {"blue"})
            self.assertEqual(wd.snapshot(),
                             {b"FILES.BBS": FILES_BBS_JOINED, b"FILES.BAK": FILES_BAK_JOINED})
            self.assertEqual(term.final_mode, reference_mode())

    def test_no_listing(self):
        with Workdir({"README.TXT": b"not a listing\r\n"}) as wd:
            term = run_answered(wd, "n", "N")
            self.assertEqual(term.exit_code, 0)
            want = [TITLE, "", QUESTION_SEPARATOR + "n", QUESTION_HYPHENS + "N", "", "", COMPLETE]
            self.assertEqual(term.lines()[:8], want + [""])
            self.assertEqual(sorted(wd.names()), [b"README.TXT"])

    def test_full_width_line_wraps_at_once(self):
        # A screen exactly as wide as the status line: the cursor moves on at once after its
        # last column, so the line's CR LF leaves an empty line, as on the DOS screen.
        width = len(status_line("FILES.BBS"))
        with Workdir({"FILES.BBS": FILES_BBS}) as wd:
            term = run_answered(wd, cols=width)
            self.assertEqual(term.exit_code, 0)
            lines = term.lines()
            at = lines.index(status_line("FILES.BBS"))
            self.assertEqual(lines[at:at + 4], [status_line("FILES.BBS"), "", "", COMPLETE])
            # The title wraps the same way, at the screen's own width.
            self.assertEqual(lines[:3], [TITLE[:width].rstrip(), TITLE[width:], ""])


class ListingsTest(unittest.TestCase):
    def test_status_column_and_new_names(self):
        names = ["FILES", "FILES.BBS", "FILES.NEWEST", "files.longername"]
        files = {name: b"A.ZIP  x\r\n  | y\r\n" for name in names}
        # Not listings: a new listing left over (renamed into place all the same), look-alike
        # names, a directory, a symbolic link, a FIFO.
        files.update({"_FILES.OLD": b"left over", "FILESX": b"x", "FILE.BBS": b"x"})
        with Workdir(files) as wd:
            os.mkdir(wd.file("FILES.DIR"))
            os.symlink("FILES.BBS", wd.file("FILES.LNK"))
            os.mkfifo(wd.file("files.fifo"))
            term = run_answered(wd, "y", "y")
            self.assertEqual(term.exit_code, 0, term.text())
            lines = term.lines()
            for name in names:
                with self.subTest(name=name):
                    self.assertIn(status_line(name), lines)
                    self.assertEqual(wd.read(name), b"A.ZIP  x y \r\n")
            self.assertEqual(sum(line.startswith("Reformatting") for line in lines), len(names))
            self.assertEqual(sorted(n for n in wd.names() if n.startswith(b"_")), [])
            self.assertEqual(wd.read("FILES.OLD"), b"left over")
            self.assertEqual((wd.read("FILESX"), wd.read("FILE.BBS")), (b"x", b"x"))
            self.assertTrue(os.path.isdir(wd.file("FILES.DIR")))
            self.assertEqual(os.readlink(wd.file("FILES.LNK")), b"FILES.BBS")
            self.assertTrue(stat.S_ISFIFO(os.lstat(wd.file("files.fifo")).st_mode))

    def test_names_are_shown_harmlessly(self):
        # Control bytes are escaped, every other byte is one glyph: no escape sequence reaches
        # the terminal (no colour, no title, no clearing).
        names = {
            b"files.\x1b[31mX": "files.\\x1B[31mX",
            b"files.\x1b]0;owned\x07": "files.\\x1B]0;owned\\x07",
            b"files.\x1b[2J": "files.\\x1B[2J",
            b"files.\xe9\x9b": "files.\u0398\u00a2",
        }
        with Workdir() as wd:
            for name in names:
                wd.write(name, b"A.ZIP  x\r\n")
            term = run_answered(wd, "n", "n")
            self.assertEqual(term.exit_code, 0, term.text())
            lines = term.lines()
            self.assertEqual(lines[0], TITLE)
            for name, shown in names.items():
                with self.subTest(name=name):
                    pad = 12 - len(shown) if len(shown) <= 12 else 1
                    self.assertIn("Reformatting " + shown + " " * pad + "...Done.", lines)
                    self.assertEqual(wd.read(name), b"A.ZIP  x \r\n")
                    self.assertFalse(wd.exists(b"_" + name))
            cells = [cell for row in term.screen.buffer.values() for cell in row.values()]
            self.assertEqual({(c.fg, c.bg, c.bold, c.reverse) for c in cells},
                             {("default", "default", False, False)})
            self.assertEqual(term.screen.title, "")

    def test_redirected_standard_streams_change_nothing(self):
        with Workdir({"FILES.BBS": FILES_BBS}) as wd:
            out, err = os.path.join(wd.path, "out.txt"), os.path.join(wd.path, "err.txt")
            # The shell keeps the terminal open meanwhile, as a login shell would.
            script = '"$0" </dev/null >"$1" 2>"$2"'
            with Terminal(["/bin/sh", "-c", script, BBSJOIN, out, err], cwd=wd.path) as term:
                term.answer(QUESTION_SEPARATOR, "y")
                term.answer(QUESTION_HYPHENS, "n")
                self.assertEqual(term.wait_exit(), 0)
            self.assertEqual(term.lines()[:9],
                             [TITLE, "", QUESTION_SEPARATOR + "y", QUESTION_HYPHENS + "n", "",
                              status_line("FILES.BBS"), "", COMPLETE, ""])
            self.assertEqual(wd.read("FILES.BBS"), FILES_BBS_JOINED)
            self.assertEqual((wd.read("out.txt"), wd.read("err.txt")), (b"", b""))


    def test_text_behind_a_ctrl_z_is_joined_and_its_status_line_says_so(self):
        # An entry appended behind an old end mark survives; a plain end mark says nothing.
        listings = {"FILES.BBS": b"A.ZIP  x\r\n  | y\r\n\x1aNEW.ZIP  new\r\n\x1a",
                    "FILES.END": b"B.ZIP  z\r\n\x1a\r\n"}
        with Workdir(listings) as wd:
            term = run_answered(wd, "y", "n")
            self.assertEqual(term.exit_code, 0, term.text())
            self.assertIn(status_line("FILES.BBS") + " (Ctrl-Z dropped: text behind it kept)",
                          term.lines())
            self.assertIn(status_line("FILES.END"), term.lines())
            self.assertEqual(wd.snapshot(), {b"FILES.BBS": b"A.ZIP  x y \r\nNEW.ZIP  new \r\n",
                                             b"FILES.END": b"B.ZIP  z \r\n"})


class UnprivilegedTest(unittest.TestCase):
    @unittest.skipUnless(os.geteuid() == 0, "running as nobody needs root")
    def test_a_user_without_privileges_rewrites_own_listings(self):
        # The whole run as nobody, the replacement by the bbscmd beside the program included:
        # the new listing keeps its owner and mode without any right to give files away.
        with Workdir({"FILES.BBS": FILES_BBS}, for_nobody=True) as wd:
            os.chown(wd.file("FILES.BBS"), 65534, 65534)
            os.chmod(wd.file("FILES.BBS"), 0o640)
            term = run_answered(wd, "y", "n", as_nobody=True)
            self.assertEqual(term.exit_code, 0, term.text())
            self.assertIn(COMPLETE, term.lines())
            self.assertEqual(wd.snapshot(), {b"FILES.BBS": FILES_BBS_JOINED})
            st = os.stat(wd.file("FILES.BBS"))
            self.assertEqual((st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)),
                             (65534, 65534, 0o640))


class FailureTest(unittest.TestCase):
    def test_listing_that_cannot_be_opened(self):
        names = ["FILES.%d" % i for i in range(1, 6)]
        with Workdir({n: b"A.ZIP  x-\r\n  | y\r\n" for n in names}, for_nobody=True) as wd:
            # The middle one in directory order, so that listings come before and after it.
            order = listing_order(wd)
            locked = order[2]
            os.chmod(wd.file(locked), 0)
            with bbsjoin(wd, as_nobody=True) as term:
                term.answer(QUESTION_SEPARATOR, "y")
                term.answer(QUESTION_HYPHENS, "y")
                self.assertEqual(term.wait_exit(), 5, term.text())
            lines = term.lines()
            # Every listing is opened before the first is joined: none is.
            self.assertFalse([line for line in lines if line.startswith("Reformatting")], lines)
            self.assertIn("Runtime error 005 at 0001:0010.", lines)
            self.assertIn("bbsjoin: %s: Permission denied" % locked, lines)
            self.assertNotIn(COMPLETE, lines)
            for name in order:
                self.assertFalse(wd.exists("_" + name), name)
                os.chmod(wd.file(name), 0o644)
                self.assertEqual(wd.read(name), b"A.ZIP  x-\r\n  | y\r\n")
            self.assertEqual(term.final_mode, reference_mode())

    def test_no_terminal(self):
        with Workdir({"FILES.BBS": FILES_BBS}) as wd:
            before = wd.snapshot()
            run = subprocess.run([BBSJOIN], cwd=wd.path, start_new_session=True,
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            self.assertEqual(run.returncode, 152)
            self.assertEqual(run.stdout, b"Runtime error 152 at 0002:0010.\r\n")
            self.assertEqual(run.stderr, b"bbsjoin: no terminal: No such device or address\n")
            self.assertEqual(wd.snapshot(), before)


if __name__ == "__main__":
    unittest.main()
