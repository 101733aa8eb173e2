"""What the tests of BBSJOIN.EXE share: where the programs are, a DOSBox run in a fresh C:
drive, the screen SCREEN.COM saved, and the Linux build's join of the same files.

    with Drive() as s:
        s.write("FILES.BBS", data)
        s.run(["KEYS y{Enter}n{Enter}", "BBSJOIN > OUT.TXT", "SCREEN S.TXT"])
        s.result.codes, s.read("FILES.BBS"), s.screen("S.TXT")
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import dosbox  # noqa: E402

BUILD = os.environ["BBSJOIN_DOS_BUILD_DIR"]
SOURCE = os.environ.get("BBSJOIN_SOURCE_DIR",
                        os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
CORPUS_DIR = os.environ.get("BBSJOIN_CORPUS_DIR", os.path.join(SOURCE, "..", "shared", "corpus"))
# The Linux build's bbsjoin (with its bbscmd beside it), whose joins the DOS build must match.
HOST_BBSJOIN = os.environ.get("BBSJOIN_HOST_BBSJOIN", os.path.join(SOURCE, "build", "bbsjoin"))

TITLE = "bbsjoin - joins the continuation lines of BBS file listings"
QUESTION_SEPARATOR = 'Do your lines 2 onward have a separator character (eg a "|")? '
QUESTION_HYPHENS = "Do you want to strip out hyphenation? "
COMPLETE = "Processing complete."

# Generous, and never part of a verdict: DOSBox runs take about a second.
TIMEOUT = 120


def require_program():
    """Fails the calling test class when the build has no BBSJOIN.EXE: it is part of every DOS
    build, so its absence is a fault, never a reason to skip."""
    path = os.path.join(BUILD, "BBSJOIN.EXE")
    if not os.path.exists(path):
        raise AssertionError("BBSJOIN.EXE is not built: cmake --build --preset dos")


def status_line(name, done=True):
    """The status line for listing `name`: the dots begin in column 26."""
    return "Reformatting " + name + " " * max(12 - len(name), 1) + "..." + ("Done." if done else "")


def corpus_listings():
    """(folder, path) of every corpus listing, sorted; [] when there is no corpus."""
    if not os.path.isdir(CORPUS_DIR):
        return []
    found = []
    for folder in sorted(os.listdir(CORPUS_DIR)):
        path = os.path.join(CORPUS_DIR, folder)
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                found.append((folder, os.path.join(path, name)))
    return found


def host_program():
    """The Linux build's bbsjoin; fails the test with what to build when it is missing."""
    if not os.access(HOST_BBSJOIN, os.X_OK):
        raise AssertionError("the Linux build's bbsjoin is missing at %s: build it first "
                             "(cmake -S . -B build -G Ninja && cmake --build build), or name "
                             "another with BBSJOIN_HOST_BBSJOIN" % HOST_BBSJOIN)
    return HOST_BBSJOIN


def host_batch(cwd, arguments):
    """Runs the Linux build's batch mode in `cwd`; its exit code and log."""
    env = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
    done = subprocess.run([host_program()] + arguments, cwd=cwd, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout.decode("latin-1")


def host_join(data, separator, strip):
    """The Linux build's join of `data` as a listing with the two answers given."""
    with tempfile.TemporaryDirectory(prefix="e2e-dos-host-") as work:
        with open(os.path.join(work, "FILES.BBS"), "wb") as f:
            f.write(data)
        code, log = host_batch(work, ["--separator=" + ("yes" if separator else "no"),
                                      "--strip-hyphens=" + ("yes" if strip else "no")])
        # Batch mode leaves a listing with nothing to join as it is, where the dialogue joins
        # it: the fixtures always have continuation lines.
        if code != 0 or "Reformatting FILES.BBS" not in log:
            raise AssertionError("host bbsjoin did not join (exit code %d):\n%s" % (code, log))
        with open(os.path.join(work, "FILES.BBS"), "rb") as f:
            return f.read()


def screen_rows(text):
    """The 25 rows of a SCREEN.COM file, without its cursor line."""
    return text.split("\r\n")[1:26]


class Drive:
    """A fresh C: drive for one or more DOSBox runs, removed at the end of a with block."""

    def __init__(self):
        self.c = tempfile.mkdtemp(prefix="e2e-dos-")
        self.result = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        shutil.rmtree(self.c, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.c, *name.split("\\"))

    def write(self, name, data):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def files(self, folder=""):
        """The names in a folder of C: (the root by default), sorted."""
        return sorted(os.listdir(self.path(folder) if folder else self.c))

    def run(self, commands, **options):
        self.result = dosbox.run(commands, self.c, BUILD, timeout=TIMEOUT, **options)
        return self.result

    def text(self, name):
        if not os.path.exists(self.path(name)):
            raise AssertionError("%s was not written; DOSBox said:\n%s"
                                 % (name, self.result.log if self.result else ""))
        return dosbox.read_text(self.path(name))

    def screen(self, name):
        """The screen's rows that SCREEN.COM saved in `name`, trailing blanks gone."""
        return screen_rows(self.text(name))

    def lines(self, name):
        return self.text(name).split("\r\n")
