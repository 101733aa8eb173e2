"""at_terminal.py DIR COMMAND...: runs COMMAND (bbsjoin, perhaps behind /usr/bin/time) in DIR at
a pseudo-terminal, answers Y to both questions, and prints the seconds from the last answer to
the end of the run. Exits 1 unless the run ended with exit code 0 and "Processing complete.".
"""

import os
import pty
import select
import sys
import time

QUESTION_SEPARATOR = b"separator character"
QUESTION_HYPHENS = b"strip out hyphenation?"
COMPLETE = b"Processing complete."
LIMIT = 600.0


def main():
    directory, command = sys.argv[1], sys.argv[2:]
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execvp(command[0], command)
    screen = b""
    answered = 0
    started = None
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline:
        if answered == 0 and QUESTION_SEPARATOR in screen:
            os.write(fd, b"Y\r")
            answered = 1
        if answered == 1 and QUESTION_HYPHENS in screen:
            started = time.monotonic()
            os.write(fd, b"Y\r")
            answered = 2
        ready, _, _ = select.select([fd], [], [], 1.0)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:  # EIO: the terminal's last user has gone
            data = b""
        if not data:
            break
        screen += data
    _, status = os.waitpid(pid, 0)
    ended = time.monotonic()
    if started is None or os.waitstatus_to_exitcode(status) != 0 or COMPLETE not in screen:
        sys.stderr.write("bbsjoin run failed (status %d):\n%s\n" % (status, screen[-2000:]))
        sys.exit(1)
    print("%.4f" % (ended - started))


main()
