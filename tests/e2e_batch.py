"""Batch mode: a tree of file areas joined from the command line, without a terminal, checked
byte for byte against the joining rules; dry runs, usage errors, failures in one directory,
second runs, stop requests and the progress line."""

import os
import resource
import shutil
import subprocess
import tempfile
import unittest

from bbsterm import (BBSCMD, BBSJOIN, TIMEOUT, Terminal, environment, reference_join,
                     status_line)

USAGE_EXIT = 64




# Listings of several shapes: separator bars and hyphens with CR LF, plain indents with LF,
# CR alone and a Ctrl-Z end mark, one already joined, a code page 437 bar, a ruler of dashes.
BARS = (b"UTILS.ZIP  Collection of small file-\r\n"
        b"           | management tools for DOS\r\n"
        b"           | updated weekly\r\n"
        b"README.TXT Read this first\r\n")
PLAIN_LF = b"GAME.ZIP   A game\n           with plain\n           continuation lines\nX.ZIP y\n"
CR_ONLY = b"A.ZIP  one\r  \xb3 two words\r  \xb3 three\rB.ZIP  two\r\x1a  \r\t\x1a"
JOINED = b"OLD.ZIP    An old file still here \r\nNEW.ZIP    New \r\n"
UPLOAD = b"NEWGAME.ZIP  A new door game\r\n"
RULER = b"LIST.ZIP   Files\r\n" + b"-" * 20 + b"\r\n"
MIXED = b"A.ZIP  x\r\n  | y z\r\n  plain words that run past the cut\r\n"
# A ZIP archive's local header (deflated FILE_ID.DIZ), then bytes that look continued.
ZIP_HEAD = (b"PK\x03\x04\x14\x00\x00\x00\x08\x00|\x90\x90]\x8F\xC9\x8A\xB3\x0A\x00"
            b"\x00\x00\x08\x00\x00\x00\x0B\x00\x00\x00FILE_ID.DIZsT(\xC9\xCF\xCF\xE1"
            b"\r\n  | looks continued\r\n")


class Tree:
    """A scratch tree of areas; `files` maps relative paths to bytes."""

    def __init__(self, files):
        self.root = tempfile.mkdtemp(prefix="bbsjoin-batch-")
        for rel, data in files.items():
            self.write(rel, data)

    def write(self, rel, data):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def path(self, rel):
        return os.path.join(self.root, rel)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def snapshot(self):
        """Every entry under the root: files with content and times, directories, links."""
        out = {}
        for dirpath, dirnames, filenames in os.walk(self.root):
            for name in dirnames + filenames:
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, self.root)
                st = os.lstat(path)
                if os.path.islink(path):
                    out[rel] = ("link", os.readlink(path))
                elif os.path.isdir(path):
                    out[rel] = ("dir",)
                else:
                    with open(path, "rb") as f:
                        out[rel] = ("file", f.read(), st.st_mtime_ns, st.st_mode)
        return out

    def contents(self):
        return {rel: v[1] for rel, v in self.snapshot().items() if v[0] == "file"}


def run(args, cwd, env=None):
    return subprocess.run([BBSJOIN] + args, cwd=cwd, env=env or environment(),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT * 4)


def area_tree():
    return Tree({
        "areas/dos/FILES.BBS": BARS,
        "areas/dos/readme.txt": b"not a listing\r\n  | indented\r\n",
        "areas/dos/FILESX": b"not a listing either\r\n  x\r\n",
        "areas/games/files.new": PLAIN_LF,
        "areas/games/arcade/Files": CR_ONLY,
        "areas/games/arcade/FILES.OLD": JOINED,
        "areas/misc/files.bbs": RULER,
        "areas/zz-nolist/notes.txt": b"  nothing\r\n",
    })


class JoinTreeTest(unittest.TestCase):
    def setUp(self):
        self.tree = area_tree()
        os.makedirs(self.tree.path("areas/empty"))
        # A link to an area is never followed: the area would be joined twice.
        os.symlink("dos", self.tree.path("areas/link-to-dos"))

    def tearDown(self):
        self.tree.close()

    def test_explicit_answers(self):
        before = self.tree.contents()
        r = run(["--separator=yes", "--strip-hyphens=yes", "--recursive", "areas"],
                self.tree.root)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, b"")
        self.assertEqual(r.stdout.decode().splitlines(), [
            "Directory: areas/dos",
            status_line("FILES.BBS"),
            "Directory: areas/games",
            # Told, and done all the same.
            "Drops words: files.new (2 continuation lines lose a word that is no separator; "
            "first \"with\" at line 2)",
            status_line("files.new"),
            "Directory: areas/games/arcade",
        ] + in_directory_order(self.tree.path("areas/games/arcade"), {
            "Files": status_line("Files"),
            # Copied for the replacement beside the joined listing: said so, and only once.
            "FILES.OLD": "Already joined: FILES.OLD (copied and put back as it is: the other "
                         "listings are replaced)"}) + [
            "Directory: areas/misc",
            "Already joined: files.bbs (left as it is)",
            "Summary: 4 directories, 3 listings joined, 2 already joined, 0 not replaced, "
            "0 completed, 0 left untouched, 0 failures",
        ])
        after = self.tree.contents()
        joined = {"areas/dos/FILES.BBS", "areas/games/files.new", "areas/games/arcade/Files"}
        for rel, data in before.items():
            want = reference_join(data, True, True) if rel in joined else data
            self.assertEqual(after[rel], want, rel)
        self.assertEqual(set(after), set(before))  # no "_" listing left anywhere

        # A second run finds nothing to join and changes nothing, times included.
        snap = self.tree.snapshot()
        r = run(["--separator=yes", "--strip-hyphens=yes", "--recursive", "areas"],
                self.tree.root)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.tree.snapshot(), snap)
        self.assertIn(b"0 listings joined, 5 already joined", r.stdout)

    def test_auto_decides_each_listing(self):
        self.tree.write("areas/mixed/FILES.BBS", MIXED)
        self.tree.write("areas/mixed/files.two", BARS)
        before = self.tree.contents()
        r = run(["--separator=auto", "--strip-hyphens=no", "--recursive", "areas"],
                self.tree.root)
        out = r.stdout.decode().splitlines()
        self.assertEqual(r.returncode, 1, r.stderr)  # the ambiguous directory
        self.assertIn(status_line("FILES.BBS") + " (auto: separator yes)", out)
        self.assertIn(status_line("files.new") + " (auto: separator no)", out)
        self.assertIn(status_line("Files") + " (auto: separator yes)", out)  # CP437 bar
        # Line 3 is the one without a separator word, against line 2's: named with its start.
        ambiguous = ("Ambiguous separator: FILES.BBS (1 of 2 continuation lines of two or more "
                     "words begin with a separator word (\"|\" 1, a plain word 1); look at line 3 "
                     "\"plain words that run...\")")
        self.assertIn(ambiguous, out)
        self.assertEqual(out[-1], "Summary: 5 directories, 3 listings joined, 2 already "
                         "joined, 0 not replaced, 0 completed, 1 left untouched, 0 failures")
        after = self.tree.contents()
        want = dict(before)
        want["areas/dos/FILES.BBS"] = reference_join(BARS, True, False)
        want["areas/games/files.new"] = reference_join(PLAIN_LF, False, False)
        want["areas/games/arcade/Files"] = reference_join(CR_ONLY, True, False)
        # Neither listing of the ambiguous directory is touched, the clear one included.
        self.assertEqual(after, want)
        # A dry run names the same lines the same way.
        r = run(["--separator=auto", "--strip-hyphens=no", "--dry-run", "areas/mixed"],
                self.tree.root)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stdout.decode().splitlines()[1:3], [
            ambiguous, "Left untouched: nothing in this directory is joined or replaced"])
        self.assertEqual(self.tree.contents(), want)

    def test_dry_run_writes_nothing(self):
        snap = self.tree.snapshot()
        r = run(["--separator=auto", "--strip-hyphens=yes", "--dry-run", "--recursive",
                 "areas"], self.tree.root)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.tree.snapshot(), snap)
        out = r.stdout.decode().splitlines()
        joined = reference_join(BARS, True, True)
        self.assertIn("Would join: FILES.BBS (entries 2, continuation lines 2, bytes %d "
                      "before, %d after, auto: separator yes)" % (len(BARS), len(joined)), out)
        self.assertIn("Would join: files.new (entries 2, continuation lines 2, bytes %d "
                      "before, %d after, auto: separator no)"
                      % (len(PLAIN_LF), len(reference_join(PLAIN_LF, False, True))), out)
        # What the join drops, then each entry the join changes, as it stands and as it would
        # read, whole: wrapped at 68 columns behind the labels of a screen line of 80.
        at = out.index("Would join: FILES.BBS (entries 2, continuation lines 2, bytes %d "
                       "before, %d after, auto: separator yes)" % (len(BARS), len(joined)))
        entry = joined.split(b"\r\n")[0].decode()
        self.assertGreater(len(entry), 68)
        self.assertEqual(out[at + 1:at + 8], [
            "  First words dropped: 2 continuation lines (\"|\" 2)",
            "  Hyphens taken off: 1 (each glues two lines)",
            "  before: UTILS.ZIP  Collection of small file-",
            "  before:            | management tools for DOS",
            "  before:            | updated weekly",
            "  after:  " + entry[:68], " " * 10 + entry[68:]])
        self.assertTrue(out[at + 8].startswith(("Directory:", "Would join:", "Already")), out)
        at = [line.startswith("Would join: files.new") for line in out].index(True)
        self.assertEqual(out[at + 1:at + 6], [
            "  Hyphens taken off: 0 (each glues two lines)",
            "  before: GAME.ZIP   A game", "  before:            with plain",
            "  before:            continuation lines",
            "  after:  GAME.ZIP   A game with plain continuation lines "])
        self.assertEqual(out[-1], "Summary (dry run): 4 directories, 3 listings to join, "
                         "2 already joined, 0 left untouched, 0 failures")

    def test_dry_run_shows_what_the_join_writes(self):
        # A lone hyphen inside an entry, a Ctrl-Z dropped inside a word and a header: the lines
        # shown are read by the join's own rules, and paired by where the join's lines begin.
        listing = (b" About this area\r\n more about it\r\n"
                   b"A.ZIP  one-\r\n-\r\n  | two\r\n"
                   b"B.ZIP  x\x1a\x1ay\r\n  | more\r\nC.ZIP  z\r\n")
        tree = Tree({"a/FILES.BBS": listing})
        try:
            r = run(["--separator=yes", "--strip-hyphens=yes", "--dry-run", "a"], tree.root)
            self.assertEqual(r.returncode, 0, r.stderr)
            out = r.stdout.decode().splitlines()
            at = [line.startswith("Would join: FILES.BBS") for line in out].index(True)
            self.assertEqual(out[at + 1:at + 11], [
                "Ctrl-Z inside: FILES.BBS (dropped; the text behind it is part of the listing)",
                "  First words dropped: 2 continuation lines (\"|\" 2)",
                "  Hyphens taken off: 1 (each glues two lines)",
                "  before: A.ZIP  one-", "  before: -", "  before:   | two",
                "  after:  A.ZIP  onetwo ",
                "  before: B.ZIP  xy", "  before:   | more",
                "  after:  B.ZIP  xy more "])
            self.assertEqual(reference_join(listing, True, True).split(b"\r\n")[:3], [
                b" About this area more about it ", b"A.ZIP  onetwo ", b"B.ZIP  xy more "])
        finally:
            tree.close()

    def test_directories_in_the_order_given(self):
        r = run(["--separator=no", "--strip-hyphens=no", "areas/misc", "areas/empty",
                 "areas/dos"], self.tree.root)
        # A DIR without a listing is worth a line and exit code 1: no listing, no job done.
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stdout.decode().splitlines(), [
            "Directory: areas/misc", "Already joined: files.bbs (left as it is)",
            "Directory: areas/empty", "No listing: areas/empty (no files.* found)",
            "Directory: areas/dos", status_line("FILES.BBS"),
            "Summary: 3 directories, 1 listings joined, 1 already joined, 0 not replaced, "
            "0 completed, 0 left untouched, 0 failures"])
        self.assertEqual(self.tree.contents()["areas/dos/FILES.BBS"],
                         reference_join(BARS, False, False))


class OneListingTest(unittest.TestCase):
    """An operand that names one listing: that one alone is joined and put in place."""

    def setUp(self):
        # Beside the one to settle: a listing auto finds ambiguous, one that wants separator
        # yes, and a file that is no listing at all; each keeps its bytes.
        self.tree = Tree({"files/dos/FILES.BBS": PLAIN_LF, "files/dos/files.mix": MIXED,
                          "files/dos/Files.Bar": BARS, "files/dos/files.lst": b"  a\r\n  b\r\n",
                          "files/dos/sub/FILES.BBS": BARS})

    def tearDown(self):
        self.tree.close()

    def test_only_the_listing_named_is_joined_and_the_others_keep_their_bytes(self):
        path = self.tree.path("files/dos")
        others = in_directory_order(path, {
            n: "Left as it is: %s (not the listing named)" % n
            for n in ("files.mix", "Files.Bar", "files.lst")})
        for dry in (["--dry-run"], []):
            before = self.tree.contents()
            r = run(["--separator=no", "--strip-hyphens=no"] + dry + ["files/dos/FILES.BBS"],
                    self.tree.root)
            self.assertEqual(r.returncode, 0, r.stderr)
            lines = r.stdout.decode().splitlines()
            self.assertEqual(lines[0], "Directory: files/dos")
            self.assertEqual([line for line in lines if line.startswith("Left")], others)
            self.assertEqual(lines[-1].split(", ")[1],
                             "1 listings to join" if dry else "1 listings joined")
            after = self.tree.contents()
            if dry:
                self.assertEqual(after, before)
        self.assertEqual(after, dict(before, **{
            "files/dos/FILES.BBS": reference_join(PLAIN_LF, False, False)}))
        # The next ambiguous one is settled the same way; --recursive never descends from it,
        # and a name typed in the current directory is one too.
        r = run(["--separator=yes", "--strip-hyphens=no", "--recursive", "Files.Bar"], path)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode().splitlines()[0], "Directory: .")
        got = self.tree.contents()
        self.assertEqual(got["files/dos/Files.Bar"], reference_join(BARS, True, False))
        self.assertEqual(got["files/dos/sub/FILES.BBS"], BARS)
        self.assertEqual(got["files/dos/files.mix"], MIXED)
        self.assertEqual(sorted(os.listdir(path)),
                         ["FILES.BBS", "Files.Bar", "files.lst", "files.mix", "sub"])

    def test_a_listing_left_under_its_new_name_alone_is_put_in_place(self):
        # A run stopped between the deletion and the renaming: the operand's name is free.
        joined = reference_join(BARS, True, False)
        self.tree.write("files/dos/_Files.Bar", joined)
        os.remove(self.tree.path("files/dos/Files.Bar"))
        r = run(["--separator=yes", "--strip-hyphens=no", "files/dos/Files.Bar"], self.tree.root)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Completed: Files.Bar (from _Files.Bar, left by an interrupted run)",
                      r.stdout.decode().splitlines())
        self.assertEqual(self.tree.contents()["files/dos/Files.Bar"], joined)
        self.assertNotIn("_Files.Bar", os.listdir(self.tree.path("files/dos")))


class OwnLogTest(unittest.TestCase):
    """A log redirected into an area under a listing's name: left alone, the rest joined."""

    def run_logged(self, tree, args, log, stderr_too=True):
        with open(tree.path(log), "ab") as f:
            return subprocess.run([BBSJOIN] + args, cwd=tree.root, env=environment(),
                                  stdin=subprocess.DEVNULL,
                                  stdout=f if stderr_too else subprocess.PIPE,
                                  stderr=subprocess.STDOUT if stderr_too else f,
                                  timeout=TIMEOUT * 4)

    def test_the_runs_own_log_is_skipped_and_the_area_replaced(self):
        tree = Tree({"areas/dos/FILES.BBS": BARS, "areas/dos/files.log": b"last night\n",
                     "areas/misc/files.new": PLAIN_LF})
        try:
            for dry in (["--dry-run"], []):
                args = ["--separator=auto", "--strip-hyphens=no", "--recursive"] + dry + ["areas"]
                r = self.run_logged(tree, args, "areas/dos/files.log")
                self.assertEqual(r.returncode, 0)
                with open(tree.path("areas/dos/files.log"), "rb") as f:
                    log = f.read().decode()
                # Every line reached the log, the summary too: it is still the file written to.
                self.assertTrue(log.startswith("last night\n"), log)
                lines = log.splitlines()
                self.assertIn("Skipped: files.log (this run's own log)", lines)
                self.assertTrue(lines[-1].startswith("Summary"), lines)
                self.assertIn(", 0 not replaced, " if not dry else "2 listings to join", lines[-1])
            got = tree.contents()
            self.assertEqual(got["areas/dos/FILES.BBS"], reference_join(BARS, True, False))
            self.assertEqual(got["areas/misc/files.new"], reference_join(PLAIN_LF, False, False))
            self.assertEqual(sorted(os.listdir(tree.path("areas/dos"))), ["FILES.BBS", "files.log"])
            # Standard error alone in the area, with a failure's reason in it: the same.
            tree.write("areas/dos/FILES.BBS", BARS)
            os.remove(tree.path("areas/dos/files.log"))
            tree.write("areas/misc/FILES.ZIP", ZIP_HEAD)
            r = self.run_logged(tree, ["--separator=yes", "--strip-hyphens=no", "areas/misc",
                                       "areas/dos"], "areas/dos/files.err", stderr_too=False)
            self.assertEqual(r.returncode, 11, r.stdout)
            self.assertIn(b"Skipped: files.err (this run's own log)\n", r.stdout)
            self.assertIn(b", 0 not replaced, ", r.stdout)
            with open(tree.path("areas/dos/files.err"), "rb") as f:
                self.assertEqual(f.read(), b"bbsjoin: areas/misc/FILES.ZIP: appears to be a ZIP "
                                 b"archive, not a listing; nothing was replaced\n")
            self.assertEqual(tree.contents()["areas/dos/FILES.BBS"],
                             reference_join(BARS, True, False))
        finally:
            tree.close()


class NoListingTest(unittest.TestCase):
    """A DIR in which, or under which, a run finds no listing: an unmounted file area."""

    def test_a_dir_without_any_listing_is_told_and_gives_exit_1(self):
        tree = Tree({"mnt/.keep": b"", "tree/a/b/notes.txt": b"x\r\n", "full/FILES.BBS": BARS,
                     "left/_FILES.BBS": reference_join(BARS, True, False)})
        try:
            for dry in ([], ["--dry-run"]):
                summary = "Summary (dry run): " if dry else "Summary: "
                for rec in ([], ["--recursive"]):
                    r = run(["--separator=auto", "--strip-hyphens=no"] + rec + dry + ["mnt"],
                            tree.root)
                    self.assertEqual(r.returncode, 1, r.stderr)
                    lines = r.stdout.decode().splitlines()
                    self.assertIn("No listing: mnt (no files.* found)", lines)
                    self.assertEqual(lines[-1].split(",")[0],
                                     summary + ("0 directories" if rec else "1 directory"))
                # Subdirectories without a listing are no listing either; the others are done.
                r = run(["--separator=yes", "--strip-hyphens=no", "--recursive"] + dry +
                        ["tree", "full"], tree.root)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stdout.decode().splitlines()[:2],
                                 ["No listing: tree (no files.* found)", "Directory: full"])
            # A new listing left by an interrupted run is a listing: it is put in place.
            for rec in ([], ["--recursive"]):
                r = run(["--separator=yes", "--strip-hyphens=no"] + rec + ["full", "left"],
                        tree.root)
                self.assertEqual(r.returncode, 0, r.stdout)
                self.assertNotIn(b"No listing", r.stdout)
            self.assertEqual(tree.contents()["left/FILES.BBS"], reference_join(BARS, True, False))
        finally:
            tree.close()


def in_directory_order(path, lines):
    """The lines of `lines` (listing name to line) in the order the directory yields them."""
    return [lines[name] for name in os.listdir(path) if name in lines]


class HostileNameTest(unittest.TestCase):
    def test_control_bytes_never_reach_the_log(self):
        root = tempfile.mkdtemp(prefix="bbsjoin-batch-")
        try:
            area = os.path.join(os.fsencode(root), b"a\x1b]0;x\x07")
            os.mkdir(area)
            with open(os.path.join(area, b"files.\x1b[2J\x9b"), "wb") as f:
                f.write(BARS)
            r = run(["--separator=yes", "--strip-hyphens=no", "--recursive", "."], root)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.splitlines()[:2], [
                b"Directory: a\\x1B]0;x\\x07",
                b"Reformatting files.\\x1B[2J\\x9B ...Done."])
            self.assertFalse(any((b < 0x20 and b != 0x0A) or b >= 0x7F for b in r.stdout), r.stdout)
            with open(os.path.join(area, b"files.\x1b[2J\x9b"), "rb") as f:
                self.assertEqual(f.read(), reference_join(BARS, True, False))
        finally:
            shutil.rmtree(root, ignore_errors=True)


def swapping_comspec(tree, swap):
    """A command processor for the test: in area `a`, once, runs the shell command `swap` in the
    tree's root, then carries out the command with bbscmd. The walk is over by then, and area `b`
    not yet entered: the swap lands exactly between the two, whatever the machine's speed."""
    path = tree.path("swap-then-bbscmd")
    with open(path, "w") as f:
        f.write('#!/bin/sh\n'
                'if [ "$(basename "$PWD")" = a ] && [ ! -e "%s/swapped" ]; then\n'
                '  (cd "%s" && touch swapped && %s) || exit 99\n'
                'fi\n'
                'exec "%s" "$@"\n' % (tree.root, tree.root, swap, BBSCMD))
    os.chmod(path, 0o755)
    return path


class LateLinkTest(unittest.TestCase):
    """An area swapped after the walk found it is never entered through what replaced it."""

    SWAPS = {
        # The area itself becomes a link to a directory outside the tree.
        "area": ("tree/b", "mv tree/b tree/b.real && ln -s ../victim tree/b"),
        # A directory on its path becomes a link to a tree of the same shape outside.
        "parent": ("tree/mid/b", "mv tree/mid tree/mid.real && ln -s ../outside tree/mid"),
        # Another real directory, with a listing of its own, put in the area's place.
        "directory": ("tree/b", "mv tree/b tree/b.real && mkdir tree/b && "
                                "cp victim/FILES.BBS tree/b/"),
    }

    def test_an_area_swapped_after_the_walk_is_refused_and_the_batch_goes_on(self):
        for what, (area, swap) in self.SWAPS.items():
            with self.subTest(swap=what):
                tree = Tree({"tree/a/FILES.BBS": BARS, area + "/FILES.BBS": BARS,
                             "tree/c/FILES.BBS": BARS, "victim/FILES.BBS": PLAIN_LF,
                             "outside/b/FILES.BBS": PLAIN_LF})
                try:
                    env = environment(swapping_comspec(tree, swap))
                    r = run(["--separator=yes", "--strip-hyphens=no", "--recursive", "tree"],
                            tree.root, env)
                    got = tree.contents()
                    self.assertTrue(os.path.exists(tree.path("swapped")), r.stdout)
                    self.assertEqual(r.returncode, 5, r.stdout + r.stderr)
                    log = r.stdout.decode().splitlines()
                    at = log.index("Directory: " + area)
                    self.assertRegex(log[at + 1], r"^Runtime error 005 at 0004:0090\.$")
                    self.assertEqual(r.stderr.decode(),
                                     "bbsjoin: %s: not the directory found at the start of the "
                                     "run (a link or another directory stands in its place or "
                                     "on its path); not entered\n" % area)
                    # Nothing outside the tree, nor in what was swapped in, was touched.
                    self.assertEqual(got["victim/FILES.BBS"], PLAIN_LF)
                    self.assertEqual(got["outside/b/FILES.BBS"], PLAIN_LF)
                    if what == "directory":
                        self.assertEqual(got["tree/b/FILES.BBS"], PLAIN_LF)
                    self.assertFalse([rel for rel in got if "/_" in rel], sorted(got))
                    # The real area stays as it was, and the batch went on around it.
                    real = area.replace("tree/b", "tree/b.real").replace("mid/", "mid.real/")
                    self.assertEqual(got[real + "/FILES.BBS"], BARS)
                    joined = reference_join(BARS, True, False)
                    self.assertEqual((got["tree/a/FILES.BBS"], got["tree/c/FILES.BBS"]),
                                     (joined, joined))
                    self.assertEqual(log[-1], "Summary: 3 directories, 2 listings joined, "
                                     "0 already joined, 0 not replaced, 0 completed, "
                                     "0 left untouched, 1 failures")
                finally:
                    tree.close()


class SayWhyTest(unittest.TestCase):
    def test_a_command_processor_that_cannot_start_is_named_with_its_reason(self):
        cases = [
            ("/nonexistent/cmd.exe", "/nonexistent/cmd.exe", "002", "No such file or directory"),
            ("/", "/", "005", "Permission denied"),
            ("", "", "002", "No such file or directory"),
        ]
        for comspec, shown, number, reason in cases:
            with self.subTest(comspec=comspec):
                tree = Tree({"a/FILES.BBS": BARS})
                try:
                    r = run(["--separator=yes", "--strip-hyphens=no", "a"], tree.root,
                            environment(comspec))
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertEqual(r.stdout.decode().splitlines()[2:4], [
                        'Command processor not started: "%s" (error %s: %s)'
                        % (shown, number, reason),
                        "Not replaced: FILES.BBS (command processor not started; new listing "
                        "kept as _FILES.BBS)"])
                    self.assertEqual(tree.contents()["a/FILES.BBS"], BARS)
                finally:
                    tree.close()

    def test_a_listing_that_is_a_link_gets_a_skipped_line(self):
        tree = Tree({"a/FILES.BBS": BARS, "elsewhere/list": PLAIN_LF})
        try:
            os.symlink("../elsewhere/list", tree.path("a/files.lnk"))
            for dry in ([], ["--dry-run"]):
                r = run(["--separator=yes", "--strip-hyphens=no", "a"] + dry, tree.root)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("Skipped: files.lnk (a symbolic link, never followed)",
                              r.stdout.decode().splitlines())
            self.assertEqual(tree.contents()["elsewhere/list"], PLAIN_LF)
            self.assertEqual(os.readlink(tree.path("a/files.lnk")), "../elsewhere/list")
        finally:
            tree.close()

    def test_a_backslash_in_a_name_is_escaped_too(self):
        # One name holds the text \x0A, the other a newline byte: the log must tell them apart.
        root = tempfile.mkdtemp(prefix="bbsjoin-batch-")
        try:
            for name in (b"a\\x0A", b"a\n"):
                os.mkdir(os.path.join(os.fsencode(root), name))
                with open(os.path.join(os.fsencode(root), name, b"FILES.BBS"), "wb") as f:
                    f.write(BARS)
            r = run(["--separator=yes", "--strip-hyphens=no", "--recursive", "."], root)
            self.assertEqual(r.returncode, 0, r.stderr)
            headings = [line for line in r.stdout.splitlines() if line.startswith(b"Directory:")]
            self.assertEqual(sorted(headings), [b"Directory: a\\\\x0A", b"Directory: a\\x0A"])
        finally:
            shutil.rmtree(root, ignore_errors=True)


class UsageTest(unittest.TestCase):
    def test_usage_errors_touch_nothing(self):
        tree = area_tree()
        try:
            snap = tree.snapshot()
            for args in (["areas"], ["--separator=yes", "areas"],
                         ["--strip-hyphens=no", "areas"],
                         ["--separator=maybe", "--strip-hyphens=no", "areas"],
                         ["--separator=yes", "--strip-hyphens=no", "--recurse", "areas"],
                         ["--separator=yes", "--separator=no", "--strip-hyphens=no"],
                         ["--separator=yes", "--strip-hyphens=no", "-x\x1b[2J"]):
                r = run(args, tree.path("areas/dos"))
                self.assertEqual(r.returncode, USAGE_EXIT, args)
                self.assertEqual(r.stdout, b"", args)
                self.assertIn(b"usage: bbsjoin", r.stderr, args)
                self.assertNotIn(b"\x1b", r.stderr, args)  # the bad argument is escaped
                self.assertEqual(tree.snapshot(), snap, args)
        finally:
            tree.close()

    def test_help_and_version(self):
        r = run(["--help"], "/")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertTrue(r.stdout.startswith(b"usage: bbsjoin"))
        r = run(["--version"], "/")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout.decode(), r"^bbsjoin \d+\.\d+(\.\d+)*\n$")
        # With anything else they are a usage error, as a script's typo must not pass for a run.
        for args in (["--version", "--bogus"], ["--help", "x"], ["--separator=yes", "--help"]):
            r = run(args, "/")
            self.assertEqual((r.returncode, r.stdout), (USAGE_EXIT, b""), args)
            self.assertIn(b"--help and --version take no other argument", r.stderr)


class FailureTest(unittest.TestCase):
    def test_failure_is_reported_for_its_directory_and_the_batch_goes_on(self):
        tree = Tree({"a/FILES.BBS": BARS, "b/FILES.BBS": BARS, "b/files.new": PLAIN_LF,
                     "c/FILES.BBS": BARS})
        try:
            # The new listing's name is taken by a directory: creating it fails even for root.
            os.mkdir(tree.path("b/_files.new"))
            r = run(["--separator=yes", "--strip-hyphens=no", "a", "missing", "b", "c"],
                    tree.root)
            out = r.stdout.decode().splitlines()
            self.assertEqual(r.returncode, 2, r.stderr)  # the first failure: no such directory
            self.assertEqual(out[:5], ["Directory: a", status_line("FILES.BBS"),
                                       "Directory: missing", "Runtime error 002 at 0004:0040.",
                                       "Directory: b"])
            self.assertIn("Runtime error 005 at 0001:0020.", out)
            self.assertEqual(out[-3:], [
                "Directory: c", status_line("FILES.BBS"),
                "Summary: 4 directories, 2 listings joined, 0 already joined, 0 not replaced, "
                "0 completed, 0 left untouched, 2 failures"])
            self.assertEqual(r.stderr.decode().splitlines(), [
                "bbsjoin: missing: No such file or directory",
                "bbsjoin: b/_files.new: Is a directory"])
            joined = reference_join(BARS, True, False)
            got = tree.contents()
            self.assertEqual(got["a/FILES.BBS"], joined)
            self.assertEqual(got["c/FILES.BBS"], joined)
            # The failed directory keeps every old listing; nothing was deleted there.
            self.assertEqual(got["b/FILES.BBS"], BARS)
            self.assertEqual(got["b/files.new"], PLAIN_LF)
        finally:
            tree.close()

    def test_a_file_that_is_not_a_listing_fails_its_directory_only(self):
        zip_head = ZIP_HEAD
        tree = Tree({"a/FILES.BBS": BARS, "a/FILES.ZIP": zip_head, "b/FILES.BBS": BARS})
        try:
            for dry in ([], ["--dry-run"]):
                r = run(["--separator=yes", "--strip-hyphens=no", "a", "b"] + dry, tree.root)
                self.assertEqual(r.returncode, 11, r.stderr)
                out = r.stdout.decode().splitlines()
                self.assertEqual(out[:2], ["Directory: a", "Runtime error 011 at 0004:0080."])
                self.assertEqual(r.stderr.decode(), "bbsjoin: a/FILES.ZIP: appears to be a ZIP "
                                 "archive, not a listing; nothing was replaced\n")
                got = tree.contents()
                self.assertEqual((got["a/FILES.BBS"], got["a/FILES.ZIP"]), (BARS, zip_head))
                self.assertEqual(set(got), {"a/FILES.BBS", "a/FILES.ZIP", "b/FILES.BBS"})
            self.assertEqual(got["b/FILES.BBS"], reference_join(BARS, True, False))
        finally:
            tree.close()

    def test_binary_data_of_no_known_format_fails_its_directory_only(self):
        # A board's file database under a listing's name: 20,000 bytes of noise, no signature.
        seed, noise = 12345, bytearray()
        for _ in range(20000):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            noise.append(seed >> 16 & 0xFF)
        noise = bytes(noise)
        tree = Tree({"a/FILES.BBS": BARS, "a/FILES.DAT": noise, "b/FILES.BBS": BARS})
        try:
            for dry in ([], ["--dry-run"]):
                before = tree.snapshot()
                r = run(["--separator=yes", "--strip-hyphens=no", "--recursive", "."] + dry,
                        tree.root)
                self.assertEqual(r.returncode, 11, r.stderr)
                self.assertEqual(r.stdout.decode().splitlines()[:2],
                                 ["Directory: a", "Runtime error 011 at 0004:0080."])
                self.assertEqual(r.stderr.decode(), "bbsjoin: a/FILES.DAT: appears to be "
                                 "binary data, not a listing; nothing was replaced\n")
                after = tree.snapshot()
                for rel in ("a/FILES.BBS", "a/FILES.DAT"):
                    self.assertEqual(after[rel], before[rel], rel)
                self.assertNotIn("a/_FILES.DAT", after)
            self.assertEqual(tree.contents()["b/FILES.BBS"], reference_join(BARS, True, False))
        finally:
            tree.close()

    def test_a_file_with_no_entry_line_fails_its_directory_only(self):
        # A packing list named like a listing: every line indented, which a join would glue
        # into one long line. One line alone, or an entry line among them, is a listing.
        packing = b"".join(b"   DISK%d  part %d of the set\r\n" % (i, i) for i in range(40))
        tree = Tree({"a/FILES.BBS": BARS, "a/files.lst": packing, "b/FILES.BBS": BARS,
                     "b/files.one": b"   one indented line\r\n",
                     "b/files.two": b"   indented\r\nX.ZIP  an entry\r\n   more\r\n"})
        try:
            for answers in (["--separator=yes"], ["--separator=auto"]):
                for dry in ([], ["--dry-run"]):
                    before = tree.snapshot()
                    r = run(answers + ["--strip-hyphens=no", "a"] + dry, tree.root)
                    self.assertEqual(r.returncode, 11, r.stderr)
                    self.assertEqual(r.stdout.decode().splitlines()[:2],
                                     ["Directory: a", "Runtime error 011 at 0004:00C0."])
                    self.assertEqual(r.stderr.decode(), "bbsjoin: a/files.lst: no line of its "
                                     "40 begins an entry, not a listing; nothing was replaced\n")
                    self.assertEqual(tree.snapshot(), before)
            r = run(["--separator=yes", "--strip-hyphens=no", "b"], tree.root)
            self.assertEqual(r.returncode, 0, r.stderr)
            got = tree.contents()
            self.assertEqual(got["b/FILES.BBS"], reference_join(BARS, True, False))
            self.assertEqual(got["b/files.two"],
                             reference_join(b"   indented\r\nX.ZIP  an entry\r\n   more\r\n",
                                            True, False))
        finally:
            tree.close()

    def test_an_area_that_runs_out_of_memory_fails_alone(self):
        # A data limit a little above what a small area needs: the area of many long-named
        # listings between two small ones runs out of memory in its own work, touching none of
        # its listings, and the batch goes on; what it freed is there for the next area.
        names = ["files.%05d%s" % (i, "x" * 200) for i in range(20000)]
        tree = Tree({"b/" + name: BARS for name in names} |
                    {"a/FILES.BBS": BARS, "c/FILES.BBS": BARS})
        try:
            def under(mb, dirs):
                limit = mb << 20
                return subprocess.run(
                    [BBSJOIN, "--separator=yes", "--strip-hyphens=no"] + dirs, cwd=tree.root,
                    env=environment(), stdin=subprocess.DEVNULL, capture_output=True,
                    timeout=TIMEOUT * 4,
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_DATA, (limit, limit)))

            need = None
            for mb in range(4, 65):
                tree.write("d/FILES.BBS", BARS)
                if under(mb, ["d"]).returncode == 0:
                    need = mb
                    break
            if need is None:
                self.skipTest("no data limit up to 64 MiB lets a small area through here")
            r = under(need + 2, ["a", "b", "c"])
            self.assertEqual(r.returncode, 203, r.stderr)
            out = r.stdout.decode().splitlines()
            self.assertEqual(out, [
                "Directory: a", status_line("FILES.BBS"),
                "Directory: b", "Runtime error 203 at 0002:0150.",
                "Directory: c", status_line("FILES.BBS"),
                "Summary: 3 directories, 2 listings joined, 0 already joined, 0 not replaced, "
                "0 completed, 0 left untouched, 1 failures"])
            self.assertEqual(r.stderr.decode().splitlines(),
                             ["bbsjoin: b: out of memory; no listing here was changed"])
            got = tree.contents()
            self.assertEqual({k for k in got if k.startswith("b/")}, {"b/" + n for n in names})
            self.assertTrue(all(got["b/" + n] == BARS for n in names))
            self.assertEqual(got["a/FILES.BBS"], reference_join(BARS, True, False))
            self.assertEqual(got["c/FILES.BBS"], reference_join(BARS, True, False))
        finally:
            tree.close()

    def test_a_failed_write_leaves_the_next_directory_whole(self):
        # A file-size limit stops the big listing's new listing halfway; the joiner's files and
        # buffers must be whole again for the next directory.
        big = b"".join(b"F%05d.ZIP  entry\r\n  | more words here\r\n" % i for i in range(400))
        tree = Tree({"a/FILES.BBS": big, "b/FILES.BBS": BARS})
        try:
            limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
            r = subprocess.run([BBSJOIN, "--separator=yes", "--strip-hyphens=no", "a", "b"],
                               cwd=tree.root, env=environment(), stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=TIMEOUT * 4, preexec_fn=limit)
            self.assertEqual(r.returncode, 101, r.stderr)
            out = r.stdout.decode().splitlines()
            self.assertEqual(out[:2], ["Directory: a", "Runtime error 101 at 0001:0040."])
            self.assertEqual(out[2:4], ["Directory: b", status_line("FILES.BBS")])
            self.assertEqual(r.stderr.decode().splitlines(),
                             ["bbsjoin: a/_FILES.BBS: File too large"])
            got = tree.contents()
            self.assertEqual(got["a/FILES.BBS"], big)
            self.assertEqual(got["b/FILES.BBS"], reference_join(BARS, True, False))
        finally:
            tree.close()

    def test_not_replaced_gives_exit_1(self):
        tree = Tree({"a/FILES.BBS": BARS})
        try:
            r = run(["--separator=yes", "--strip-hyphens=no", "a"], tree.root,
                    env=environment(comspec="/nonexistent/command"))
            self.assertEqual(r.returncode, 1, r.stderr)
            self.assertIn(b"Not replaced: FILES.BBS (command processor not started; new listing "
                          b"kept as _FILES.BBS)\n",
                          r.stdout)
            self.assertIn(b"0 already joined, 1 not replaced", r.stdout)
        finally:
            tree.close()


class OwnLogTest(unittest.TestCase):
    """--log=FILE: the program writes the log itself, reasons included."""

    ZIP = b"PK\x03\x04\x14\x00\x00\x00\x08\x00" + bytes(range(256))

    @staticmethod
    def merged(r):
        """A run's standard output with each reason line of its standard error placed right
        above the report it explains."""
        reasons = r.stderr.decode().splitlines(keepends=True)
        merged = []
        for line in r.stdout.decode().splitlines(keepends=True):
            if line.startswith("Runtime error "):
                merged.append(reasons.pop(0))
            merged.append(line)
        return "".join(merged + reasons)

    def test_the_log_holds_every_line_in_order_and_the_outputs_keep_theirs(self):
        files = {"a/FILES.BBS": BARS, "b/FILES.BBS": BARS, "b/FILES.ZIP": self.ZIP}
        args = ["--separator=yes", "--strip-hyphens=no", "a", "missing", "b"]
        plain, logged = Tree(files), Tree(files)
        scratch = tempfile.mkdtemp(prefix="bbsjoin-log-")
        log = os.path.join(scratch, "join.log")
        try:
            before = run(args, plain.root)
            r = run(["--log=" + log] + args, logged.root)
            self.assertEqual((r.returncode, r.stdout, r.stderr),
                             (before.returncode, before.stdout, before.stderr))
            self.assertEqual(r.returncode, 2)
            self.assertEqual(len(r.stderr.splitlines()), 2, r.stderr)
            with open(log, "rb") as f:
                first = f.read().decode()
            self.assertEqual(first, self.merged(r))
            self.assertIn("bbsjoin: missing: No such file or directory\nRuntime error 002 ", first)
            self.assertEqual(logged.contents(), plain.contents())
            # --log-append adds a run's lines at the end; without it, the log is made anew.
            second = run(["--log=" + log, "--log-append"] + args, logged.root)
            self.assertIn("Already joined: FILES.BBS", second.stdout.decode())
            with open(log, "rb") as f:
                self.assertEqual(f.read().decode(), first + self.merged(second))
            third = run(["--log=" + log] + args, logged.root)
            with open(log, "rb") as f:
                self.assertEqual(f.read().decode(), self.merged(third))
        finally:
            plain.close()
            logged.close()
            shutil.rmtree(scratch, ignore_errors=True)

    def test_a_usage_error_goes_into_the_log_too(self):
        with tempfile.TemporaryDirectory(prefix="bbsjoin-log-") as work:
            r = run(["--bogus", "--log=u.log"], work)
            self.assertEqual(r.returncode, USAGE_EXIT)
            with open(os.path.join(work, "u.log"), "rb") as f:
                self.assertEqual(f.read(), r.stderr)
            self.assertTrue(r.stderr.startswith(b"bbsjoin: unknown option '--bogus'\nusage: "))

    def test_a_listing_that_is_the_log_is_skipped_and_the_rest_joined(self):
        tree = Tree({"a/FILES.BBS": BARS, "b/FILES.BBS": BARS})
        try:
            r = run(["--separator=yes", "--strip-hyphens=no", "--recursive", "--log=b/files.log",
                     "."], tree.root)
            self.assertEqual(r.returncode, 0, r.stderr)
            out = r.stdout.decode().splitlines()
            at = out.index("Directory: b")
            self.assertEqual(out[at + 1:at + 3], [
                "Skipped: files.log (this run's own log)", status_line("FILES.BBS")])
            got = tree.contents()
            self.assertEqual(got["b/FILES.BBS"], reference_join(BARS, True, False))
            self.assertEqual(got["a/FILES.BBS"], reference_join(BARS, True, False))
            # The log keeps every line, the Summary too, under its own name.
            self.assertEqual(got["b/files.log"], r.stdout)
            self.assertNotIn("b/_files.log", got)
        finally:
            tree.close()

    def test_a_log_that_cannot_be_opened_or_written_ends_the_run_untouched(self):
        cases = [("missing/join.log", 2, "Runtime error 002 at 0004:00A0.",
                  "bbsjoin: missing/join.log: No such file or directory"),
                 ("/dev/full", 101, "Runtime error 101 at 0004:0070.",
                  "bbsjoin: /dev/full: No space left on device")]
        for log, code, report, reason in cases:
            with self.subTest(log):
                tree = Tree({"a/FILES.BBS": BARS})
                try:
                    r = run(["--separator=yes", "--strip-hyphens=no", "--log=" + log, "a"],
                            tree.root)
                    self.assertEqual(r.returncode, code, r.stderr)
                    self.assertEqual(r.stdout.decode().splitlines()[-1], report)
                    self.assertEqual(r.stderr.decode().splitlines(), [reason])
                    self.assertEqual(tree.contents(), {"a/FILES.BBS": BARS})
                finally:
                    tree.close()


class NightlyRunTest(unittest.TestCase):
    """What a nightly run meets: uploads appended between runs, listings an earlier release
    joined, headers before the first entry, text behind a Ctrl-Z."""

    def setUp(self):
        self.tree = Tree({})

    def tearDown(self):
        self.tree.close()

    def nightly(self, *extra):
        r = run(["--separator=auto", "--strip-hyphens=no", *extra, "a"], self.tree.root)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r.stdout.decode().splitlines()

    def test_an_upload_appended_after_a_run_is_a_line_of_its_own(self):
        self.tree.write("a/FILES.BBS", BARS)
        self.nightly()
        joined = reference_join(BARS, True, False)
        self.assertEqual(self.tree.contents(), {"a/FILES.BBS": joined})
        with open(self.tree.path("a/FILES.BBS"), "ab") as f:
            f.write(UPLOAD)
        self.assertIn("Already joined: FILES.BBS (left as it is)", self.nightly())
        self.assertEqual(self.tree.contents(), {"a/FILES.BBS": joined + UPLOAD})
        # An upload with a continuation line is joined on a line of its own too.
        with open(self.tree.path("a/FILES.BBS"), "ab") as f:
            f.write(b"DOOR.ZIP  A door\r\n  | for two\r\n")
        self.assertIn(status_line("FILES.BBS") + " (auto: separator yes)", self.nightly())
        self.assertEqual(self.tree.contents(),
                         {"a/FILES.BBS": joined + UPLOAD[:-2] + b" \r\nDOOR.ZIP  A door for two \r\n"})

    def test_a_listing_an_earlier_release_joined_gets_its_last_line_end(self):
        # Joined but for the line end after its last line: copied with CR LF added, not a byte
        # of the text changed, not even under hyphen stripping or a one-word first line.
        old = b"  | OLD.ZIP  An old file \r\nNEW.ZIP  A ruler ----"
        self.tree.write("a/FILES.BBS", old)
        r = run(["--separator=yes", "--strip-hyphens=yes", "--dry-run", "a"], self.tree.root)
        self.assertIn(b"Already joined: FILES.BBS (a line end would be added after its last "
                      b"line)\n", r.stdout)
        r = run(["--separator=yes", "--strip-hyphens=yes", "a"], self.tree.root)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn(b"Already joined: FILES.BBS (a line end added after its last line)\n",
                      r.stdout)
        self.assertIn(b"0 listings joined, 1 already joined", r.stdout)
        self.assertEqual(self.tree.contents(), {"a/FILES.BBS": old + b"\r\n"})
        snap = self.tree.snapshot()
        self.assertIn("Already joined: FILES.BBS (left as it is)", self.nightly())
        self.assertEqual(self.tree.snapshot(), snap)

    def test_a_listing_lacking_its_last_line_end_gets_its_own(self):
        # The line end its lines use: LF for an LF listing, a lone CR for a CR listing.
        for old, end in ((b"A.ZIP  one \nB.ZIP  two", b"\n"), (b"A.ZIP  one \rB.ZIP  two", b"\r"),
                         (b"A.ZIP  one \nB.ZIP  two \r\nC.ZIP", b"\r\n")):
            self.tree.write("a/FILES.BBS", old)
            r = run(["--separator=no", "--strip-hyphens=no", "a"], self.tree.root)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertIn(b"(a line end added after its last line)", r.stdout)
            self.assertEqual(self.tree.contents(), {"a/FILES.BBS": old + end})

    def test_a_header_keeps_off_the_first_entry(self):
        for first in (b" intro\r\n", b"\r\n"):
            listing = first + b"A.ZIP desc\r\n more\r\nB.ZIP x\r\n"
            with self.subTest(first=first):
                self.tree.write("a/FILES.BBS", listing)
                self.nightly()
                joined = self.tree.contents()["a/FILES.BBS"]
                self.assertEqual(joined, reference_join(listing, False, False))
                self.assertEqual(joined.split(b"\r\n")[1], b"A.ZIP desc more ")
                snap = self.tree.snapshot()
                self.assertIn("Already joined: FILES.BBS (left as it is)", self.nightly())
                self.assertEqual(self.tree.snapshot(), snap)

    def test_text_behind_a_ctrl_z_is_joined_and_the_log_says_so(self):
        listing = b"A.ZIP  x\r\n  | y\r\n\x1a" + UPLOAD + b"\x1a"
        self.tree.write("a/FILES.BBS", listing)
        self.tree.write("a/files.end", b"B.ZIP  z\r\n\x1a\r\n  \x1a")  # only an end mark
        note = "Ctrl-Z inside: FILES.BBS (dropped; the text behind it is part of the listing)"
        snap = self.tree.snapshot()
        out = self.nightly("--dry-run")
        self.assertEqual(self.tree.snapshot(), snap)
        self.assertEqual(out[out.index(note) - 1][:len("Would join: FILES.BBS")],
                         "Would join: FILES.BBS")
        self.assertIn("Already joined: files.end (left as it is)", out)
        out = self.nightly()
        self.assertEqual(out[out.index(note) - 1], status_line("FILES.BBS") +
                         " (auto: separator yes)")
        self.assertEqual(self.tree.contents(), {
            "a/FILES.BBS": b"A.ZIP  x y \r\nNEWGAME.ZIP  A new door game \r\n",
            "a/files.end": b"B.ZIP  z\r\n\x1a\r\n  \x1a"})
        self.assertEqual(len([line for line in out if line.startswith("Ctrl-Z")]), 1)


class LeftOverTest(unittest.TestCase):
    def test_a_new_listing_left_by_an_interrupted_run_is_put_in_place(self):
        # An earlier run was stopped between its deletion and its renaming: FILES.NEW is gone
        # and its joined text lies as _FILES.NEW beside a listing that is already joined.
        tree = Tree({"a/FILES.BBS": JOINED, "a/_FILES.NEW": JOINED})
        try:
            r = run(["--separator=yes", "--strip-hyphens=no", "a"], tree.root)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertIn(b"Already joined: FILES.BBS (left as it is)\n", r.stdout)
            self.assertEqual(tree.contents(), {"a/FILES.BBS": JOINED, "a/FILES.NEW": JOINED})
        finally:
            tree.close()


class NoTerminalTest(unittest.TestCase):
    def test_runs_without_terminal_or_standard_input(self):
        tree = area_tree()
        try:
            before = tree.contents()
            # setsid leaves it no controlling terminal; standard input is closed.
            argv = [shutil.which("setsid"), "--wait", BBSJOIN, "--separator=yes",
                    "--strip-hyphens=no", "--recursive", "."]
            r = subprocess.run(argv, cwd=tree.path("areas"), env=environment(),
                               stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=TIMEOUT * 4)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr, b"")
            # Relative to ".": the areas are named as a user would write them.
            self.assertIn(b"Directory: games/arcade\n", r.stdout)
            self.assertNotIn(b"\x1b", r.stdout)
            self.assertEqual(tree.contents()["areas/dos/FILES.BBS"],
                             reference_join(before["areas/dos/FILES.BBS"], True, False))
        finally:
            tree.close()

    def test_stop_request_ends_between_directories(self):
        # The command processor's start sends a stop request while the first replacement runs:
        # that directory is finished whole, the next is never begun. Sent to the whole process
        # group (as a hang-up, `timeout` or a service manager does), it reaches the command
        # processor too, which must go on.
        for target in ("$PPID", "0"):
            tree = Tree({"a/FILES.BBS": BARS, "b/FILES.BBS": BARS})
            try:
                script = tree.path("stopper")
                with open(script, "w") as f:
                    f.write("#!/bin/sh\nkill -TERM %s\nexec %s \"$@\"\n" % (target, BBSCMD))
                os.chmod(script, 0o755)
                # setsid: a process group of its own, bbsjoin and what it starts.
                argv = [shutil.which("setsid"), "--wait", BBSJOIN, "--separator=yes",
                        "--strip-hyphens=no", "a", "b"]
                r = subprocess.run(argv, cwd=tree.root, env=environment(comspec=script),
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=TIMEOUT * 4)
                self.assertEqual(r.returncode, 255, (target, r.stderr))
                out = r.stdout.decode().splitlines()
                self.assertEqual(out[:3], ["Directory: a", status_line("FILES.BBS"),
                                           "Stopped: 1 directory not done"], target)
                self.assertIn("stopped early", out[-1])
                got = tree.contents()
                self.assertEqual(got["a/FILES.BBS"], reference_join(BARS, True, False), target)
                self.assertEqual(got["b/FILES.BBS"], BARS)
                self.assertEqual(set(got), {"a/FILES.BBS", "b/FILES.BBS", "stopper"})
            finally:
                tree.close()

    def test_a_closed_pipe_is_a_stop_request(self):
        # The reader is gone before the first line (as `| head` is, sooner or later): the
        # directory under way is finished whole, no other is begun, and nothing is written,
        # the reason line on standard error included when that pipe is the closed one.
        for closed in ("stdout", "stderr"):
            tree = Tree({"a/FILES.BBS": BARS, "b/FILES.BBS": BARS, "b/_files.x": b"x"})
            try:
                read_end, write_end = os.pipe()
                os.close(read_end)
                streams = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
                streams[closed] = write_end
                # With the stderr pipe closed, the first directory fails (no such one) so that
                # its reason line meets the closed pipe.
                dirs = ["a", "b"] if closed == "stdout" else ["missing", "a", "b"]
                r = subprocess.run([BBSJOIN, "--separator=yes", "--strip-hyphens=no"] + dirs,
                                   cwd=tree.root, env=environment(), stdin=subprocess.DEVNULL,
                                   timeout=TIMEOUT * 4, **streams)
                os.close(write_end)
                got = tree.contents()
                if closed == "stdout":
                    self.assertEqual(r.returncode, 255, closed)
                    self.assertEqual(got["a/FILES.BBS"], reference_join(BARS, True, False))
                else:
                    # The stop comes after the failed directory; its exit code is the stop's.
                    self.assertEqual(r.returncode, 255, closed)
                    self.assertEqual(got["a/FILES.BBS"], BARS)
                self.assertEqual(got["b/FILES.BBS"], BARS, closed)
                self.assertEqual(set(got), {"a/FILES.BBS", "b/FILES.BBS", "b/_files.x"}, closed)
            finally:
                tree.close()

    def test_progress_on_a_terminal_is_cleared_at_the_end(self):
        tree = area_tree()
        try:
            # Larger than what the survey reads before it knows the plan: the progress counts
            # every listing's bytes all the same.
            big = b"".join(b"F%06d.ZIP  entry-\r\n  | more\r\n" % i for i in range(40000))
            with open(tree.path("areas/misc/files.big"), "wb") as f:
                f.write(big)
            total = sum(os.path.getsize(os.path.join(top, name))
                        for top, _, names in os.walk(tree.path("areas"))
                        for name in names if name.lower().split(".")[0] == "files")
            # Standard error at the terminal, standard output to a log.
            argv = ["/bin/sh", "-c", 'exec "$0" "$@" > log', BBSJOIN, "--separator=no",
                    "--strip-hyphens=no", "--recursive", "areas"]
            with Terminal(argv, cwd=tree.root, env=environment()) as term:
                self.assertEqual(term.wait_exit(), 0)
                # Shown after the last directory, then cleared: the screen is empty again.
                self.assertIn(b"\r4 of 4 directories, %d bytes" % total, bytes(term.output))
                self.assertTrue(bytes(term.output).endswith(b"\r\x1b[K"))
                self.assertEqual([line for line in term.lines() if line], [])
            with open(tree.path("log"), "rb") as f:
                log = f.read()
            self.assertNotIn(b"\x1b", log)
            self.assertTrue(log.endswith(b"0 failures\n"))
        finally:
            tree.close()


if __name__ == "__main__":
    unittest.main()
