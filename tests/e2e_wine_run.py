"""bbsjoin.exe under wine at a pseudo-terminal, with wine's own cmd.exe as the command
processor: the dialogue and its editing keys, listings of the corpus rewritten in place,
Ctrl-C at a question, the "Not replaced" check and a failure report; and a batch run over a
tree of areas, without a terminal.

Each test runs in a wine prefix of its own, cloned from the build tree's, with a wineserver of
its own that is ended with everything still running in it when the test ends: nothing an
earlier test left behind can hold a lock, a console or the server for the next."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from bbsterm import (BBSJOIN, COMPLETE, CORPUS_DIR, CTRL_C, QUESTION_HYPHENS,
                     QUESTION_SEPARATOR, TITLE, Terminal, Workdir, reference_join,
                     status_line)

# Wine's first start in a prefix is slow, and so is any start on a loaded machine.
TIMEOUT = 120.0
BACKSPACE = b"\x7f"
CTRL_A = b"\x01"
CTRL_F = b"\x06"
CTRL_S = b"\x13"


# The prefix the build tree made once; each test's clone of it; what each wine run of the test
# printed, shown when the test fails.
SHARED_PREFIX = os.environ.get("WINEPREFIX", "")
PREFIX = None
TRANSCRIPTS = []


def clone_prefix():
    """A prefix made from the shared one at once: the system's program files hard-linked (no test
    writes them), everything else (the registry above all) copied. A prefix's server is found by
    its directory, so the clone gets a wineserver of its own."""
    clone = tempfile.mkdtemp(prefix="wineprefix-", dir=os.path.dirname(SHARED_PREFIX))
    linked = (".dll", ".exe", ".drv", ".sys", ".nls", ".ocx", ".acm", ".cpl", ".tlb", ".ax")

    def copy(src, dst):
        if src.lower().endswith(linked):
            os.link(src, dst)
        else:
            shutil.copy2(src, dst)

    # "wineserver" names the shared prefix's own server: the clone's is made anew.
    shutil.copytree(SHARED_PREFIX, clone, symlinks=True, copy_function=copy, dirs_exist_ok=True,
                    ignore=lambda top, names: ["wineserver"] if top == SHARED_PREFIX else [])
    return clone


def end_prefix(prefix):
    """Ends every process still running in `prefix`, then its server, and removes it."""
    env = dict(os.environ, WINEPREFIX=prefix)
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    shutil.rmtree(prefix, ignore_errors=True)


class WineTest(unittest.TestCase):
    """A test in a prefix of its own; on failure, what every wine run printed is shown."""

    def setUp(self):
        global PREFIX
        TRANSCRIPTS.clear()
        if SHARED_PREFIX:
            PREFIX = clone_prefix()
            self.addCleanup(end_prefix, PREFIX)

    def tearDown(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        failed = result is not None and any(
            test is self or getattr(test, "test_case", None) is self
            for test, _ in result.failures + result.errors)
        if not failed:
            return
        for args, output in TRANSCRIPTS:
            if isinstance(output, Terminal):
                output = output.output
            sys.stderr.write("--- wine %s\n" % " ".join(args))
            sys.stderr.write(bytes(output).decode(errors="replace") + "\n")


def wine_environment():
    env = dict(os.environ)
    env.update(WINEDEBUG="-all", DISPLAY="")
    if PREFIX:
        env["WINEPREFIX"] = PREFIX
    env.pop("COMSPEC", None)  # wine's own: its cmd.exe
    return env


def wine(args, cwd, **kwargs):
    """A wine run without a terminal, its output kept for the test's failure report."""
    try:
        done = subprocess.run(["wine"] + args, cwd=cwd, env=wine_environment(),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT,
                              **kwargs)
    except subprocess.TimeoutExpired as e:
        TRANSCRIPTS.append((args, (e.stdout or b"") + b"\n--- stderr\n" + (e.stderr or b"")))
        raise
    TRANSCRIPTS.append((args, done.stdout + b"\n--- stderr\n" + done.stderr +
                        b"\n--- exit code %d" % done.returncode))
    return done


def start(workdir, terminal=None):
    """bbsjoin.exe under wine at a pseudo-terminal (`terminal`: Terminal's size and screen
    arguments)."""
    term = Terminal(["wine", BBSJOIN], cwd=workdir.path, env=wine_environment(),
                    **(terminal or {}))
    TRANSCRIPTS.append(([BBSJOIN], term))
    return term


def type_answer(term, question, keys):
    """Waits for `question`, then types `keys` (a list of byte strings, each typed once the
    one before has shown on the screen: wine reads Esc and a key right behind it as Alt+key)
    and Enter."""
    term.wait_for(question.rstrip(), TIMEOUT)
    for chunk in keys:
        shown = len(term.output)
        term.type(chunk)
        term.wait_until(lambda: len(term.output) > shown, f"echo of {chunk!r}", TIMEOUT)
    term.type(b"\r")


def run(workdir, separator_keys, hyphen_keys, terminal=None):
    term = start(workdir, terminal)
    try:
        type_answer(term, QUESTION_SEPARATOR, separator_keys)
        type_answer(term, QUESTION_HYPHENS, hyphen_keys)
        term.wait_exit(TIMEOUT)
    finally:
        term.close()
    return term


def folded(workdir):
    """The directory's files by upper-cased name: cmd.exe's rename gives a listing the
    letter case of the template, as on Windows."""
    return {name.upper(): data for name, data in workdir.snapshot().items()}


class DialogueTest(WineTest):
    def test_transcript_editing_keys_and_names_beyond_ascii(self):
        listing = b"UTILS.ZIP  Small file-\r\n           | tools\r\nREADME.TXT Read this\r\n"
        # Names with letters beyond ASCII, one of them a letter code page 437 lacks: each shown
        # on the console as its characters, and padded by them.
        accented = "files.caf\u00e9"
        cyrillic = "files.\u0436\u0436"
        second = b"A.ZIP  x\r\n  | y-\r\n z\r\n"
        with Workdir({"FILES.BBS": listing, accented: second, cyrillic: listing,
                      "README.TXT": b"not a listing"}) as wd:
            # "n", Backspace, "Y": yes. Ctrl-F copies that "Y", Ctrl-S erases it, "x", Ctrl-A
            # erases the line, "N": no. (Esc cannot be typed alone here: wine's terminal input
            # holds it as the start of an escape sequence.)
            term = run(wd, [b"n", BACKSPACE, b"Y"], [CTRL_F, CTRL_S, b"x", CTRL_A, b"N"],
                       terminal={"screen_before": b"old text on the screen\r\n" * 30})
            self.assertEqual(term.exit_code, 0, term.text())
            want = [TITLE, "", QUESTION_SEPARATOR + "Y", QUESTION_HYPHENS + "N", ""]
            lines = term.lines()
            self.assertEqual(lines[:len(want)], want)
            # In the order the directory search yields them, which is wine's own.
            self.assertEqual(sorted(lines[5:8]), sorted(
                status_line(name) for name in ("FILES.BBS", accented, cyrillic)))
            self.assertEqual(lines[8:], ["", COMPLETE] + [""] * 15)
            self.assertEqual(folded(wd), {
                b"FILES.BBS": reference_join(listing, True, False),
                os.fsencode(accented).upper(): reference_join(second, True, False),
                os.fsencode(cyrillic).upper(): reference_join(listing, True, False),
                b"README.TXT": b"not a listing",
            })

    def test_full_width_line_wraps_at_once(self):
        # A screen exactly as wide as the status line: the cursor moves on at once after its
        # last column, so the line's CR LF leaves an empty line, as on the DOS screen.
        width = len(status_line("FILES.BBS"))
        with Workdir({"FILES.BBS": b"A.ZIP  x\r\n"}) as wd:
            term = run(wd, [b"y"], [b"n"], terminal={"cols": width})
            self.assertEqual(term.exit_code, 0, term.text())
            lines = term.lines()
            at = lines.index(status_line("FILES.BBS"))
            self.assertEqual(lines[at:at + 4], [status_line("FILES.BBS"), "", "", COMPLETE])
            self.assertEqual(lines[:3], [TITLE[:width].rstrip(), TITLE[width:], ""])

    def test_ctrl_c_at_a_question(self):
        with Workdir({"FILES.BBS": b"A.ZIP  x\r\n  | y\r\n"}) as wd:
            before = wd.snapshot()
            term = start(wd)
            try:
                term.wait_for(QUESTION_SEPARATOR.rstrip(), TIMEOUT)
                term.type(b"y")
                term.wait_for(QUESTION_SEPARATOR + "y")
                term.type(CTRL_C)
                term.wait_exit(TIMEOUT)
            finally:
                term.close()
            self.assertEqual(term.exit_code, 255, term.text())
            self.assertEqual(term.lines()[2:4], [QUESTION_SEPARATOR + "y^C", ""])
            self.assertEqual(wd.snapshot(), before)


class BreakWhileWorkingTest(WineTest):
    def test_ctrl_c_after_the_answers_loses_nothing(self):
        # Ctrl-C typed once the join is under way: wherever it lands (the join, the
        # replacement, the last line), the run ends with ^C and exit code 255, and each
        # listing is whole: old under its name with its new listing complete beside it, or
        # already replaced by the new one.
        head = b"FILE%06d.ZIP  Entry %d, a description that goes on in a second-"
        listing = b"".join((head % (i, i)) + b"\r\n            | line\r\n"
                           for i in range(200000))
        small = b"A.ZIP  x\r\n  | y\r\n"
        with Workdir({"FILES.BBS": listing, "files.new": small}) as wd:
            term = start(wd)
            try:
                type_answer(term, QUESTION_SEPARATOR, [b"y"])
                type_answer(term, QUESTION_HYPHENS, [b"n"])
                term.wait_for("Reformatting", TIMEOUT)
                term.type(CTRL_C)
                term.wait_exit(TIMEOUT)
            finally:
                term.close()
            self.assertEqual(term.exit_code, 255, term.text())
            self.assertIn("^C", term.text())
            self.assertNotIn("Runtime error", term.text())
            files = folded(wd)
            for name, data in ((b"FILES.BBS", listing), (b"FILES.NEW", small)):
                joined = reference_join(data, True, False)
                if files.get(name) == data:
                    self.assertIn(files.get(b"_" + name), (None, joined), name)
                else:
                    self.assertEqual(files.get(name), joined, name)
                    self.assertNotIn(b"_" + name, files)


class CorpusTest(WineTest):
    def test_listings_rewritten_in_place(self):
        if not os.path.isdir(CORPUS_DIR):
            self.skipTest("no corpus beside the project")
        listings = {}
        for folder in sorted(os.listdir(CORPUS_DIR)):
            path = os.path.join(CORPUS_DIR, folder)
            if os.path.isdir(path):
                for name in os.listdir(path):
                    with open(os.path.join(path, name), "rb") as f:
                        listings["files.c" + folder[:2]] = f.read()
        self.assertGreater(len(listings), 0)
        for separator, strip in ((True, True), (False, False)):
            with self.subTest(separator=separator, strip=strip), Workdir(listings) as wd:
                term = run(wd, [b"y" if separator else b"n"], [b"y" if strip else b"n"])
                self.assertEqual(term.exit_code, 0, term.text())
                self.assertIn(COMPLETE, term.text())
                want = {name.upper().encode(): reference_join(data, separator, strip)
                        for name, data in listings.items()}
                self.assertEqual(folded(wd), want)


class ReplacementTest(WineTest):
    def test_a_read_only_listing_is_not_replaced(self):
        # Read-only to Windows (no write permission bits): del leaves it, so the rename finds
        # its name taken. The new listing has the old one's attributes, read-only too.
        with Workdir({"FILES.BBS": b"A.ZIP  x\r\n  | y\r\n", "files.new": b"B.ZIP  z\r\n"}) as wd:
            os.chmod(wd.file("FILES.BBS"), 0o444)
            term = run(wd, [b"y"], [b"n"])
            self.assertEqual(term.exit_code, 1, term.text())
            # Said why, the screen's 80 columns wrapping the line's end.
            self.assertIn("Not replaced: FILES.BBS (old listing is read-only; new listing kept as "
                          "_FILES.BBS)", term.text().replace("\n", ""))
            self.assertNotIn("Not replaced: files.new", term.text())
            self.assertNotIn(COMPLETE, term.text())
            self.assertEqual(folded(wd), {b"FILES.BBS": b"A.ZIP  x\r\n  | y\r\n",
                                          b"_FILES.BBS": b"A.ZIP  x y \r\n",
                                          b"FILES.NEW": b"B.ZIP  z \r\n"})
            self.assertEqual(os.stat(wd.file("_FILES.BBS")).st_mode & 0o222, 0)


class InUseTest(WineTest):
    def test_a_listing_held_open_is_not_replaced_and_nothing_is_deleted(self):
        # Held with delete sharing, the listing would lose its data to the deletion but keep
        # its name until the holder closes it, and the renaming behind it would fail.
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        with Workdir({"FILES.BBS": bars, "files.new": b"B.ZIP  z\r\n"}) as wd:
            holder = subprocess.Popen(["wine", os.environ["HOLD_OPEN"], "FILES.BBS"],
                                      cwd=wd.path, env=wine_environment(),
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            try:
                self.assertEqual(holder.stdout.readline().strip(), b"held")
                done = wine([BBSJOIN, "--separator=yes", "--strip-hyphens=yes", "."], wd.path)
            finally:
                holder.stdin.close()
                holder.wait(TIMEOUT)
            log = done.stdout.decode(errors="replace").replace("\r\n", "\n")
            self.assertEqual(done.returncode, 1, log)
            self.assertIn("Not replaced: FILES.BBS (in use by another program; new listing kept "
                          "as _FILES.BBS)\n", log)
            self.assertIn("Not replaced: files.new (another listing here is in use; new listing "
                          "kept as _files.new)\n", log)
            self.assertIn(", 2 not replaced,", log)
            self.assertEqual(folded(wd), {b"FILES.BBS": bars, b"FILES.NEW": b"B.ZIP  z\r\n",
                                          b"_FILES.BBS": reference_join(bars, True, True),
                                          b"_FILES.NEW": b"B.ZIP  z\r\n"})


class FailureTest(WineTest):
    def test_new_listing_name_taken_by_a_directory(self):
        with Workdir({"FILES.BBS": b"A.ZIP  x\r\n"}) as wd:
            os.mkdir(wd.file("_FILES.BBS"))
            term = run(wd, [b"y"], [b"n"])
            self.assertEqual(term.exit_code, 5, term.text())
            self.assertIn("Runtime error 005 at 0001:0020.", term.text())
            self.assertRegex(term.text(), r"bbsjoin: _FILES\.BBS: Access (is )?denied")
            self.assertEqual(wd.read("FILES.BBS"), b"A.ZIP  x\r\n")
            self.assertTrue(os.path.isdir(wd.file("_FILES.BBS")))


class NoTerminalTest(WineTest):
    def test_no_console_ends_at_once(self):
        with Workdir({"FILES.BBS": b"A.ZIP  x\r\n  | y\r\n"}) as wd:
            # Detached by setsid from any controlling terminal, so wine gives it no console.
            done = wine([BBSJOIN], wd.path, start_new_session=True)
            self.assertEqual(done.returncode, 152, done.stderr)
            self.assertEqual(done.stdout, b"Runtime error 152 at 0002:0010.\r\n")
            self.assertTrue(done.stderr.startswith(b"bbsjoin: no terminal: "), done.stderr)
            self.assertEqual(wd.snapshot(), {b"FILES.BBS": b"A.ZIP  x\r\n  | y\r\n"})


class BatchTest(WineTest):
    def test_recursive_run_without_a_terminal(self):
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        plain = b"GAME.ZIP   A game\n           with lines\n"
        with Workdir() as wd:
            for sub in ("a", os.path.join("b", "sub"), "c"):
                os.makedirs(wd.file(sub))
            wd.write(os.path.join("a", "FILES.BBS"), bars)
            wd.write(os.path.join("b", "sub", "files.new"), plain)
            wd.write(os.path.join("c", "readme.txt"), b"not a listing")
            done = wine([BBSJOIN, "--separator=yes", "--strip-hyphens=yes", "--recursive", "."],
                        wd.path)
            log = done.stdout.decode(errors="replace")
            self.assertEqual(done.returncode, 0, log + done.stderr.decode(errors="replace"))
            self.assertIn("Summary: 2 directories, 2 listings joined", log)
            # Windows' own line end and separator, the separator never doubled.
            self.assertIn("\r\nDirectory: b\\sub\r\n", log)
            self.assertNotIn("\n", log.replace("\r\n", ""))
            found = {}
            for top, _, names in os.walk(wd.path):
                for name in names:
                    with open(os.path.join(top, name), "rb") as f:
                        found[os.path.relpath(os.path.join(top, name), wd.path).upper()] = f.read()
            self.assertEqual(found, {
                os.path.join("A", "FILES.BBS"): reference_join(bars, True, True),
                os.path.join("B", "SUB", "FILES.NEW"): reference_join(plain, True, True),
                os.path.join("C", "README.TXT"): b"not a listing",
            })

    def test_paths_as_windows_writes_them(self):
        # A DIR with '/' is shown with '\\'; a quote closed behind a final backslash, which
        # Windows' argument rules read as a '"' in the name, ends the quote; a folder whose
        # name begins with x keeps its single backslash.
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        with Workdir() as wd:
            wd_windows = "Z:" + os.path.abspath(wd.path).replace("/", "\\")
            os.makedirs(wd.file(os.path.join("CNC Machining", "x86tools")))
            for given, top in (('"%s\\CNC Machining\\"' % wd_windows,
                                wd_windows + "\\CNC Machining\\"),
                               ("%s/CNC/" % wd_windows.replace("\\", "/"),
                                wd_windows + "\\CNC\\")):
                with self.subTest(given=given):
                    os.makedirs(wd.file("CNC"), exist_ok=True)
                    wd.write(os.path.join("CNC", "FILES.BBS"), bars)
                    wd.write(os.path.join("CNC Machining", "x86tools", "FILES.BBS"), bars)
                    # From a .BAT, so that the line reaches the program as cmd.exe read it.
                    program = "Z:" + os.path.abspath(BBSJOIN).replace("/", "\\")
                    wd.write("run.bat", ("@%s --separator=yes --strip-hyphens=yes --recursive "
                                         "%s\r\n" % (program, given)).encode())
                    done = wine(["cmd", "/c", "run.bat"], wd.path)
                    log = done.stdout.decode(errors="replace").replace("\r\n", "\n")
                    self.assertEqual(done.returncode, 0, "%s\nstderr: %r" % (log, done.stderr))
                    area = top + ("x86tools" if "Machining" in top else "")
                    self.assertIn("Directory: %s\nReformatting FILES.BBS   ...Done.\n" % area,
                                  log)
                    self.assertIn("Summary: 1 directory, 1 listings joined", log)

    def test_folders_and_listings_named_in_any_script_walked_and_named_from_a_bat(self):
        # Cyrillic, accented, Greek and CJK names, which code page 437 mostly lacks: found by
        # the walk and named in the log as their characters (a redirected log is UTF-8), and
        # given as DIR from a .BAT. Wine's cmd.exe reads a .BAT in code page 437, chcp 65001 or
        # not, so the names reach the .BAT as its parameters, from wine's command line.
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        areas = {"\u0420\u0443\u0441\u0441\u043a\u0438\u0435": "files.bbs",
                 "Caf\u00e9 \u00dcber": "FILES.BBS",
                 os.path.join("Caf\u00e9 \u00dcber", "\u03b1\u03b2\u03b3"): "files.\u00e9t\u00e9",
                 "\u6587\u4ef6": "files.\u6587"}

        def listings(wd):
            # By name without regard to case: cmd.exe's rename gives the template's case.
            found = {}
            for area, name in areas.items():
                here = os.path.join(wd.path, "B_RU", area)
                for entry in os.listdir(here):
                    if entry.upper() == name.upper():
                        with open(os.path.join(here, entry), "rb") as f:
                            found[area] = f.read()
            return found

        with Workdir() as wd:
            for area, name in areas.items():
                os.makedirs(wd.file(os.path.join("B_RU", area)), exist_ok=True)
                wd.write(os.path.join("B_RU", area, name), bars)
            done = wine([BBSJOIN, "--separator=auto", "--strip-hyphens=yes", "--recursive",
                         "--dry-run", "B_RU"], wd.path)
            log = done.stdout.decode("utf-8").replace("\r\n", "\n")
            shown = "%s\nstderr: %r" % (log, done.stderr)
            self.assertEqual(done.returncode, 0, shown)
            self.assertIn("Summary (dry run): 4 directories, 4 listings to join, 0 already "
                          "joined, 0 left untouched, 0 failures", log, shown)
            for area, name in areas.items():
                self.assertIn("Directory: B_RU\\%s\nWould join: %s (" % (
                    area.replace("/", "\\"), name), log, shown)
            self.assertEqual(listings(wd), {area: bars for area in areas})

            program = "Z:" + os.path.abspath(BBSJOIN).replace("/", "\\")
            wd.write("run.bat", ("@%s --separator=yes --strip-hyphens=yes %%1 %%2 %%3 %%4\r\n"
                                 % program).encode())
            top = "Z:" + os.path.abspath(os.path.join(wd.path, "B_RU")).replace("/", "\\")
            # Wine quotes a name with a blank; the last one ends in a backslash.
            given = [top + "\\" + area.replace("/", "\\") for area in areas]
            given[-1] += "\\"
            done = wine(["cmd", "/c", "run.bat"] + given, wd.path)
            log = done.stdout.decode("utf-8").replace("\r\n", "\n")
            shown = "%s\nstderr: %r" % (log, done.stderr)
            self.assertEqual(done.returncode, 0, shown)
            self.assertIn("Summary: 4 directories, 4 listings joined", log, shown)
            for dir_given, name in zip(given, areas.values()):
                self.assertIn("Directory: %s\n%s\n" % (dir_given, status_line(name)), log, shown)
            self.assertEqual(listings(wd), {area: reference_join(bars, True, True)
                                            for area in areas})

    def test_areas_too_deep_for_the_command_processor_fail_alone(self):
        # cmd.exe works on paths of MAX_PATH characters: an area whose path with "\\_Files.*"
        # is longer fails before anything in it changes, and the batch goes on. Started there,
        # wine's cmd.exe ran in the Windows directory and the program's heap was overrun.
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        # Where Windows' long paths are on, the program's own calls go past MAX_PATH (wine
        # sets no such limit, so only the manifest that asks for it can be seen here).
        with open(BBSJOIN, "rb") as f:
            self.assertIn(b"<ws2:longPathAware>true</ws2:longPathAware>", f.read())
        with Workdir() as wd:
            windows_length = len("Z:" + os.path.abspath(wd.path))

            def area_of_length(name, length):
                # Components of at most 100 characters, the last filling up to `length`.
                path = name
                while windows_length + 1 + len(path) + 101 < length:
                    path = os.path.join(path, "d" * 100)
                path = os.path.join(path, "e" * (length - windows_length - 2 - len(path)))
                self.assertEqual(windows_length + 1 + len(path), length)
                os.makedirs(wd.file(path))
                wd.write(os.path.join(path, "FILES.BBS"), bars)
                return path

            # 250 is the longest that fits: 250 + len("\\_Files.*") + the null = 260.
            cases = {area_of_length("b", 250): True, area_of_length("c", 251): False,
                     area_of_length("d", 259): False, area_of_length("e", 363): False}
            for name in ("a", "f"):
                os.makedirs(wd.file(name))
                wd.write(os.path.join(name, "FILES.BBS"), bars)
                cases[name] = True
            done = wine([BBSJOIN, "--separator=yes", "--strip-hyphens=yes", "--recursive", "."],
                        wd.path)
            log = done.stdout.decode(errors="replace").replace("\r\n", "\n")
            errors = done.stderr.decode(errors="replace")
            shown = "%s\nstderr: %s" % (log, errors)
            self.assertEqual(done.returncode, 3, shown)
            self.assertIn("Summary: 6 directories, 3 listings joined, 0 already joined, "
                          "0 not replaced, 0 completed, 0 left untouched, 3 failures", log, shown)
            lines = log.split("\n")
            for path, joined in cases.items():
                with self.subTest(length=windows_length + 1 + len(path)):
                    at = lines.index("Directory: " + path.replace("/", "\\"))
                    self.assertEqual(lines[at + 1], "Reformatting FILES.BBS   ...Done." if joined
                                     else "Runtime error 003 at 0002:0130.", shown)
                    here = wd.file(path)
                    files = {name.upper(): open(os.path.join(here, name), "rb").read()
                             for name in os.listdir(here) if name != b"d" * 100}
                    self.assertEqual(files, {b"FILES.BBS": reference_join(bars, True, True)
                                             if joined else bars})
                    if not joined:
                        self.assertIn(path.replace("/", "\\") + ": the command processor "
                                      "cannot work in a directory with a path this long; "
                                      "nothing in it was changed", errors)

    def test_one_listing_named_in_any_letter_case_is_joined_alone(self):
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        plain = b"GAME.ZIP   A game\r\n           with lines\r\n"
        with Workdir() as wd:
            os.makedirs(wd.file("area"))
            wd.write(os.path.join("area", "FILES.BBS"), bars)
            wd.write(os.path.join("area", "FILES.NEW"), plain)
            done = subprocess.run(["wine", BBSJOIN, "--separator", "yes", "--strip-hyphens=no",
                                   "area\\files.bbs"],
                                  cwd=wd.path, env=wine_environment(), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=TIMEOUT)
            log = done.stdout.decode(errors="replace")
            self.assertEqual(done.returncode, 0, log + done.stderr.decode(errors="replace"))
            lines = log.split("\r\n")
            self.assertEqual(lines[0], "Directory: area")
            self.assertIn("Left as it is: FILES.NEW (not the listing named)", lines)
            self.assertIn(status_line("FILES.BBS"), lines)
            found = {}
            for name in os.listdir(wd.file("area")):
                with open(os.path.join(wd.file("area"), name), "rb") as f:
                    found[name.upper()] = f.read()
            self.assertEqual(found, {b"FILES.BBS": reference_join(bars, True, False),
                                     b"FILES.NEW": plain})

    def test_the_runs_own_log_among_the_listings_is_skipped(self):
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        with Workdir() as wd:
            wd.write("FILES.BBS", bars)
            with open(wd.file("files.log"), "ab") as log:
                done = subprocess.run(["wine", BBSJOIN, "--separator=yes", "--strip-hyphens=no"],
                                      cwd=wd.path, env=wine_environment(),
                                      stdin=subprocess.DEVNULL, stdout=log,
                                      stderr=subprocess.PIPE, timeout=TIMEOUT)
            with open(wd.file("files.log"), "rb") as f:
                lines = f.read().decode(errors="replace").split("\r\n")
            self.assertEqual(done.returncode, 0, lines)
            self.assertIn("Skipped: files.log (this run's own log)", lines)
            self.assertTrue(lines[-2].startswith("Summary: 1 directory, 1 listings joined"), lines)
            self.assertEqual(sorted(n.upper() for n in folded(wd)), [b"FILES.BBS", b"FILES.LOG"])
            self.assertEqual(folded(wd)[b"FILES.BBS"], reference_join(bars, True, False))

    def test_dry_run_log_shows_code_page_listings_in_utf8(self):
        # A redirected log is UTF-8, whatever the console's code page: a code page 437
        # listing's box bars as box bars, a code page 866 one's Russian with --codepage=866.
        if not os.path.isdir(CORPUS_DIR):
            self.skipTest("no corpus at " + CORPUS_DIR)
        cases = [("20-allfix-wildcat-list", "BFDSLIST.TXT", ["--codepage=437"], "\u2551"),
                 ("07-cp866-pipe", "files.bbs", ["--codepage=866"], "Откройте терминал")]
        for folder, name, args, shown in cases:
            with self.subTest(folder=folder), Workdir() as wd:
                with open(os.path.join(CORPUS_DIR, folder, name), "rb") as f:
                    wd.write("FILES.BBS", f.read())
                done = subprocess.run(["wine", BBSJOIN, "--separator=yes", "--strip-hyphens=no",
                                       "--dry-run", *args, "."],
                                      cwd=wd.path, env=wine_environment(),
                                      stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=TIMEOUT)
                self.assertEqual(done.returncode, 0, done.stderr)
                log = done.stdout.decode("utf-8")
                self.assertIn(shown, log)
                self.assertNotIn("\\x", log)
                self.assertTrue(all(c >= " " or c in "\r\n" for c in log), log)

    def batch(self, wd, args, comspec, before=""):
        # Wine's registry gives every process its own COMSPEC, whatever the Unix environment
        # holds: set inside, by cmd.exe, which hands on bbsjoin.exe's exit code.
        program = "Z:" + os.path.abspath(BBSJOIN).replace("/", "\\")
        line = "%sset COMSPEC=%s&& %s --separator=yes --strip-hyphens=yes %s" % (
            before, comspec, program, " ".join(args))
        done = wine(["cmd", "/c", line], wd.path)
        return done, done.stdout.decode(errors="replace").replace("\r\n", "\n")

    def test_a_closed_console_log_off_or_shutdown_stops_after_the_directory_under_way(self):
        # The event comes while the command processor deletes the first area's old listings:
        # that area's replacement is finished, the others are left as they are, and the log
        # ends with Stopped: and the summary. (Wine goes on after a handler returns; Windows
        # would end the process there, which is why the handler waits for the program's end.)
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        comspec = "Z:" + os.environ["CONSOLE_EVENT_COMSPEC"].replace("/", "\\")
        for event, name in ((2, "CTRL_CLOSE_EVENT"), (5, "CTRL_LOGOFF_EVENT"),
                            (6, "CTRL_SHUTDOWN_EVENT")):
            with self.subTest(event=name), Workdir() as wd:
                for area in ("a", "b", "c"):
                    os.makedirs(wd.file(area))
                    wd.write(os.path.join(area, "FILES.BBS"), bars)
                done, log = self.batch(wd, ["--recursive", "."], comspec,
                                       "set BBSJOIN_TEST_EVENT=%d&& " % event)
                self.assertEqual(done.returncode, 255, log)
                self.assertEqual(log.split("\n")[-3:], [
                    "Stopped: 2 directories not done",
                    "Summary: 1 directory, 1 listings joined, 0 already joined, 0 not replaced, "
                    "0 completed, 0 left untouched, 0 failures, stopped early", ""], log)
                found = {}
                for top, _, names in os.walk(wd.path):
                    for name in names:
                        with open(os.path.join(top, name), "rb") as f:
                            found[os.path.relpath(os.path.join(top, name), wd.path).upper()] = \
                                f.read()
                self.assertEqual(found, {"A/FILES.BBS": reference_join(bars, True, True),
                                         "B/FILES.BBS": bars, "C/FILES.BBS": bars})

    def test_a_command_processor_that_cannot_start_is_named_with_its_reason(self):
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        with Workdir() as wd:
            wd.write("FILES.BBS", bars)
            done, log = self.batch(wd, ["."], "C:\\nonexistent\\cmd.exe")
            self.assertEqual(done.returncode, 1, log)
            lines = log.split("\n")
            not_replaced = ("Not replaced: FILES.BBS (command processor not started; new listing "
                            "kept as _FILES.BBS)")
            self.assertIn(not_replaced, lines, "%s\nstderr: %r" % (log, done.stderr))
            at = lines.index(not_replaced)
            # The path as Windows writes it: a lone backslash is never doubled.
            self.assertRegex(lines[at - 1], r'^Command processor not started: '
                             r'"C:\\nonexistent\\cmd\.exe" \(error 00[23]: .+\)$')
            self.assertEqual(folded(wd)[b"FILES.BBS"], bars)

    def test_the_own_log_holds_the_reasons_with_windows_line_ends(self):
        bars = b"UTILS.ZIP  Small file-\r\n           | tools\r\n"
        zip_data = b"PK\x03\x04\x14\x00\x00\x00\x08\x00" + bytes(range(256))
        with Workdir() as wd:
            for sub in ("a", "b", "c"):
                os.makedirs(wd.file(sub))
            wd.write(os.path.join("a", "FILES.BBS"), bars)
            wd.write(os.path.join("b", "FILES.BBS"), bars)
            wd.write(os.path.join("b", "FILES.ZIP"), zip_data)
            wd.write(os.path.join("c", "FILES.BBS"), bars)
            done = subprocess.run(["wine", BBSJOIN, "--separator=yes", "--strip-hyphens=yes",
                                   "--log=JOIN.LOG", "--recursive", "."],
                                  cwd=wd.path, env=wine_environment(), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=TIMEOUT)
            self.assertEqual(done.returncode, 11, done.stderr)
            with open(wd.file("JOIN.LOG"), "rb") as f:
                log = f.read().decode()
            self.assertNotIn("\n", log.replace("\r\n", ""))
            lines = log.split("\r\n")
            at = lines.index("Directory: b")
            self.assertEqual(lines[at + 1], "bbsjoin: b\\FILES.ZIP: appears to be a ZIP "
                             "archive, not a listing; nothing was replaced")
            self.assertEqual(lines[at + 2], "Runtime error 011 at 0004:0080.")
            self.assertEqual(lines[-2], "Summary: 3 directories, 2 listings joined, 0 already "
                             "joined, 0 not replaced, 0 completed, 0 left untouched, 1 failures")
            # Standard output and standard error keep what they had.
            self.assertEqual(done.stdout.decode(), log.replace(lines[at + 1] + "\r\n", ""))
            self.assertEqual(done.stderr.decode(), lines[at + 1] + "\r\n")
            # A log among an area's listings is known by its file index, whatever the case of
            # its name: skipped, and the rest of its area joined (here already joined).
            done = subprocess.run(["wine", BBSJOIN, "--separator=yes", "--strip-hyphens=yes",
                                   "--log=C\\Files.Log", "c"],
                                  cwd=wd.path, env=wine_environment(), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=TIMEOUT)
            self.assertEqual(done.returncode, 0, done.stdout)
            self.assertEqual(done.stdout.decode().split("\r\n")[:3], [
                "Directory: c", "Skipped: Files.Log (this run's own log)",
                "Already joined: files.BBS (left as it is)"])
            # Joined by the first run, whose cmd.exe gave it the letter case of its template.
            listings = [n for n in os.listdir(wd.file("c")) if n.upper() == b"FILES.BBS"]
            self.assertEqual(len(listings), 1, listings)
            with open(os.path.join(wd.file("c"), listings[0]), "rb") as f:
                self.assertEqual(f.read(), reference_join(bars, True, True))


if __name__ == "__main__":
    unittest.main()
