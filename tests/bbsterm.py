"""Runs bbsjoin at a pseudo-terminal and reads its screen through a terminal emulator.

Shared by the end-to-end tests: a scratch directory of listings (Workdir), a program started
there at a terminal of a given size (Terminal), keys typed into it, waits for text on the
screen, its exit status and the terminal's mode once it has ended.
"""

import atexit
import errno
import os
import select
import shutil
import tempfile
import termios
import time

import pexpect
import pyte

BBSJOIN = os.environ.get("BBSJOIN", "")
BBSCMD = os.environ.get("BBSCMD", "")
SOURCE_DIR = os.environ.get("BBSJOIN_SOURCE_DIR", "")
CORPUS_DIR = os.environ.get("BBSJOIN_CORPUS_DIR", "")

TITLE = "bbsjoin - joins the continuation lines of BBS file listings"
QUESTION_SEPARATOR = 'Do your lines 2 onward have a separator character (eg a "|")? '
QUESTION_HYPHENS = "Do you want to strip out hyphenation? "
COMPLETE = "Processing complete."

# Prefix that runs a command as nobody; tests run as root, which no permission stops.
AS_NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]

# Generous: sanitizer builds on a loaded machine are slow.
TIMEOUT = 30.0

CTRL_C = b"\x03"
ESC = b"\x1b"


def environment(comspec=None, locale="C"):
    """This process's environment with COMSPEC as given; None leaves it out altogether, so
    that bbsjoin runs the bbscmd beside itself. The locale is `locale` (LC_ALL), so that what
    the log shows of bytes from 0x80 up does not depend on the machine's."""
    env = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
    env["LC_ALL"] = locale
    if comspec is not None:
        env["COMSPEC"] = comspec
    return env


def traced_environment(env=None):
    """`env` (by default environment()) for a program run under strace: LeakSanitizer cannot
    run under ptrace, so the sanitizer build's leak check is off there alone."""
    env = dict(environment() if env is None else env)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return env


def console_shown(name):
    """Listing name `name` (bytes) as the dialogue's status line shows it: control bytes and
    DEL as \\xNN, a backslash doubled before an x or a backslash, every other byte as it is
    (the console shows its code page 437 glyph)."""
    out = b""
    for i, b in enumerate(name):
        nxt = name[i + 1:i + 2]
        if b == 0x5C and nxt in (b"x", b"\\"):
            out += b"\\\\"
        elif b < 0x20 or b == 0x7F:
            out += b"\\x%02X" % b
        else:
            out += bytes([b])
    return out


def status_line(name, done=True):
    """The status line the run writes for listing `name` (a str): the dots begin in column 26
    for names of up to 12 characters, one blank behind any longer name."""
    pad = 12 - len(name)
    blanks = pad if pad >= 0 else 1
    return "Reformatting " + name + " " * blanks + "..." + ("Done." if done else "")


# Where scratch directories are made (None: the system's temporary folder); a test module sets
# it to run the same tests on another file system.
WORKDIR_ROOT = None


class Workdir:
    """A scratch directory, removed again by close() or at the end of a with block."""

    def __init__(self, files=None, for_nobody=False):
        self.path = tempfile.mkdtemp(prefix="bbsjoin-e2e-", dir=WORKDIR_ROOT)
        if for_nobody:
            os.chmod(self.path, 0o777)
        for name, data in (files or {}).items():
            self.write(name, data)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)

    def file(self, name):
        return os.path.join(os.fsencode(self.path), os.fsencode(name))

    def write(self, name, data, mode=0o644):
        with open(self.file(name), "wb") as f:
            f.write(data)
        os.chmod(self.file(name), mode)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.lexists(self.file(name))

    def names(self):
        """The directory's entries as bytes, in the order the directory yields them."""
        return os.listdir(os.fsencode(self.path))

    def snapshot(self):
        """Every regular file's name and content, to show that nothing changed."""
        out = {}
        for name in self.names():
            path = self.file(name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    out[name] = f.read()
        return out


class Terminal:
    """A program running at a pseudo-terminal of rows x cols, its screen kept by pyte."""

    def __init__(self, argv, cwd, env=None, rows=25, cols=80, screen_before=None):
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        if screen_before is not None:
            self.stream.feed(screen_before)
        self.output = bytearray()
        self.exit_code = None  # set when the program ended by exit
        self.signal = None  # set when a signal ended it
        self.final_mode = None  # the terminal's mode after it ended (None once hung up)
        self._eof = False
        self._hung_up = False
        self.child = pexpect.spawn(argv[0], list(argv[1:]), cwd=cwd,
                                   env=environment() if env is None else env,
                                   dimensions=(rows, cols))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if not self.child.closed:
            if not self.child.isalive():
                self.child.ptyproc.delayafterclose = 0  # nothing left to wait for
            self.child.close(force=True)

    def pump(self, timeout=0.05):
        """Feeds what the program wrote within `timeout` to the screen; False at its end."""
        # Read here rather than through pexpect, which after the end of output waits for the
        # program to exit without a timeout.
        if self._eof:
            return False
        fd = self.child.child_fd
        if not select.select([fd], [], [], timeout)[0]:
            return True
        try:
            data = os.read(fd, 65536)
        except OSError as e:
            if e.errno != errno.EIO:
                raise
            data = b""
        if not data:
            self._eof = True
            return False
        self.output += data
        self.stream.feed(data)
        return True

    def output_ended(self):
        """Whether the program's side of the terminal has closed (it has ended or is ending)."""
        return self._eof

    def lines(self):
        """The screen's lines without trailing blanks."""
        return [line.rstrip() for line in self.screen.display]

    def text(self):
        return "\n".join(self.lines())

    def cursor(self):
        return (self.screen.cursor.y, self.screen.cursor.x)

    def wait_until(self, predicate, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline or not self.pump():
                if predicate():
                    return
                raise AssertionError(f"no {what} on the screen:\n{self.text()}")

    def wait_for(self, text, timeout=TIMEOUT):
        """Waits until `text` is on the screen, within a line or wrapped across lines."""
        self.wait_until(lambda: text in self.text() or text in "".join(self.screen.display),
                        repr(text), timeout)

    def wait_cursor(self, pos, timeout=TIMEOUT):
        self.wait_until(lambda: self.cursor() == pos, f"cursor at {pos}", timeout)

    def settle(self, quiet=0.2):
        """Reads until the program has written nothing for `quiet` seconds."""
        last = len(self.output)
        while self.pump(quiet) and len(self.output) != last:
            last = len(self.output)

    def hang_up(self):
        """Closes the terminal's far end, as a dropped line would; the screen stays as it was."""
        self.child.ptyproc.fileobj.close()
        self._eof = True
        self._hung_up = True

    def type(self, keys):
        self.child.send(keys)

    def answer(self, question, line):
        """Waits for `question`, then types `line` and Enter."""
        self.wait_for(question.rstrip())
        self.type(line.encode() + b"\r" if isinstance(line, str) else line + b"\r")

    def wait_exit(self, timeout=TIMEOUT):
        """Waits for the program to end; returns its exit code (None if a signal ended it)."""
        deadline = time.monotonic() + timeout
        while self.pump(0.1):
            if time.monotonic() > deadline:
                raise AssertionError(f"program still running:\n{self.text()}")
        # The terminal's last reader may go a moment before the program has ended.
        while self.child.isalive():
            if time.monotonic() > deadline:
                raise AssertionError(f"program still running:\n{self.text()}")
            time.sleep(0.01)
        if not self._hung_up:
            self.final_mode = termios.tcgetattr(self.child.child_fd)
        self.exit_code = self.child.exitstatus
        self.signal = self.child.signalstatus
        self.child.close()
        return self.exit_code


_reference_mode = None


def reference_mode():
    """The mode of a fresh pseudo-terminal, as a program that changes nothing leaves it."""
    global _reference_mode
    if _reference_mode is None:
        term = Terminal(["/bin/true"], cwd="/")
        term.wait_exit()
        _reference_mode = term.final_mode
    return _reference_mode


_programs_for_nobody = None


def bbsjoin_for_nobody():
    """A copy of bbsjoin, with bbscmd beside it as its default command processor, in a
    directory of its own that anyone may enter: the build tree may lie where nobody cannot
    reach it (a checkout in a private home or temporary directory)."""
    global _programs_for_nobody
    if _programs_for_nobody is None:
        path = tempfile.mkdtemp(prefix="bbsjoin-programs-")
        atexit.register(shutil.rmtree, path, True)
        for program in (BBSJOIN, BBSCMD):
            if program:
                copy = os.path.join(path, os.path.basename(program))
                shutil.copyfile(program, copy)
                os.chmod(copy, 0o755)
        os.chmod(path, 0o755)
        _programs_for_nobody = path
    return os.path.join(_programs_for_nobody, os.path.basename(BBSJOIN))


def bbsjoin(workdir, as_nobody=False, **kwargs):
    """Starts bbsjoin in `workdir` (as nobody, from bbsjoin_for_nobody(), when asked and
    running as root)."""
    argv = [BBSJOIN]
    if as_nobody and os.geteuid() == 0:
        argv = AS_NOBODY + [bbsjoin_for_nobody()]
    return Terminal(argv, cwd=workdir.path, **kwargs)


def run_answered(workdir, separator="y", hyphens="n", **kwargs):
    """Runs bbsjoin to its end with the two answers typed; returns the ended Terminal."""
    term = bbsjoin(workdir, **kwargs)
    try:
        term.answer(QUESTION_SEPARATOR, separator)
        term.answer(QUESTION_HYPHENS, hyphens)
        term.wait_exit()
    finally:
        term.close()
    return term


def reference_data(data):
    """A listing's data: a Ctrl-Z with only blanks, tabs, line ends and Ctrl-Z behind it ends
    it; every Ctrl-Z before the last other byte is dropped."""
    text_end = len(data.rstrip(b" \t\r\n\x1a"))
    head, tail = data[:text_end].replace(b"\x1a", b""), data[text_end:]
    return head + tail.split(b"\x1a", 1)[0]


# Code page 437's letters and digits: ASCII's, and those from 0x80 on that Unicode counts as
# letters or numbers. A one-byte word of any other byte can be a separator.
LETTERS_437 = frozenset(
    i for i in range(256)
    if (i < 128 and chr(i).isascii() and chr(i).isalnum())
    or (i >= 128 and bytes([i]).decode("cp437").isalnum()))


def reference_join(data, separator, strip):
    """The joining rules, written out plainly: lines end at CR, CR LF or LF, the data as
    reference_data says; each line loses its trailing blanks. A line beginning with a non-blank
    starts an entry on a line of its own; a lone "-" under strip adds nothing. Lines before
    the first entry form the header: one line beginning with one blank, each piece without its
    leading blanks and every word kept. Behind the first entry, a continuation line loses its
    first word under the separator answer; with one word only, a separator byte alone adds a
    blank and any other word is kept without its indent. Each piece gains one blank, except
    that under strip a final hyphen goes, gluing on, when the next line continues the entry
    (begins with a blank, is empty, or is a lone "-"). Every line written ends with CR LF."""
    data = reference_data(data)
    lines, at = [], 0
    while at < len(data):
        ends = [i for i in (data.find(b"\r", at), data.find(b"\n", at)) if i >= 0]
        end = min(ends) if ends else len(data)
        lines.append(data[at:end].rstrip(b" "))
        at = end + 1
        if end < len(data) and data[end:end + 2] == b"\r\n":
            at += 1

    def continues(text):
        return not text or text[:1] == b" " or (strip and text == b"-")

    out = bytearray()  # appended to in place: a bytes object would be copied whole each time
    seen_entry = header_open = header_text = False
    for n, text in enumerate(lines):
        if strip and text == b"-":
            continue
        next_continues = n + 1 < len(lines) and continues(lines[n + 1])
        if text and text[:1] != b" ":
            out += (b"\r\n" if out else b"")
            seen_entry = True
            piece = text
        else:
            # Where each word starts: a blank, and only it, separates words.
            words = [i for i in range(len(text)) if text[i:i + 1] != b" " and
                     (i == 0 or text[i - 1:i] == b" ")]
            if not seen_entry:
                if not header_open:
                    out += b" "
                    header_open = True
                if not words and not header_text:
                    continue
            if not words:
                out += b" "
                continue
            piece = text[words[0]:]
            if separator and seen_entry and len(words) >= 2:
                piece = text[words[1]:]
            elif separator and seen_entry and len(piece) == 1 and piece[0] not in LETTERS_437:
                out += b" "
                continue
        if strip and piece.endswith(b"-") and next_continues:
            out += piece[:-1]
        else:
            out += piece + b" "
        if not seen_entry and len(out) > 1:
            header_text = True
    return bytes(out + b"\r\n" if out else out)
