"""The two questions at the terminal: which answers count, and the keys that edit a line."""

import termios
import time
import unittest

from bbsterm import (COMPLETE, QUESTION_HYPHENS, QUESTION_SEPARATOR, Workdir, bbsjoin,
                     status_line)

# The new listing tells the two answers apart.
LISTING = b"A.ZIP  one-\r\n  | two\r\n"
JOINED = {
    (True, True): b"A.ZIP  onetwo \r\n",
    (True, False): b"A.ZIP  one- two \r\n",
    (False, True): b"A.ZIP  one| two \r\n",
    (False, False): b"A.ZIP  one- | two \r\n",
}


def run_dialogue(test, separator_keys, hyphen_keys, want_shown, want_answers):
    """Types the keys for each question (a list of chunks, a pause between chunks) and checks
    the lines the dialogue leaves on the screen and the answers the listing was joined with."""
    with Workdir({"FILES.BBS": LISTING}) as wd:
        term = bbsjoin(wd)
        try:
            for question, chunks in ((QUESTION_SEPARATOR, separator_keys),
                                     (QUESTION_HYPHENS, hyphen_keys)):
                term.wait_for(question.rstrip())
                for i, chunk in enumerate(chunks):
                    if i:
                        time.sleep(0.3)  # longer than an escape sequence may take
                    term.type(chunk)
            exit_code = term.wait_exit()
        finally:
            term.close()
        test.assertEqual(exit_code, 0, term.text())
        lines = term.lines()
        test.assertEqual(lines[2:2 + len(want_shown)], want_shown)
        test.assertEqual(lines[2 + len(want_shown):2 + len(want_shown) + 5],
                         ["", status_line("FILES.BBS"), "", COMPLETE, ""])
        test.assertEqual(wd.read("FILES.BBS"), JOINED[want_answers])


class AnswersTest(unittest.TestCase):
    def test_first_character_decides(self):
        # Lines typed for the first question, whether it was answered Y. Refused lines are
        # simply followed by the next one: the question is not written again.
        cases = [
            (["y"], True),
            (["yes"], True),
            (["Yes please"], True),
            (["N"], False),
            (["no way"], False),
            ([" yes", "n"], False),
            (["", "Y"], True),
            (["maybe", "x", "?", "nope"], False),
        ]
        for typed, answer in cases:
            with self.subTest(typed=typed):
                keys = b"".join(line.encode() + b"\r" for line in typed)
                shown = [(QUESTION_SEPARATOR + typed[0]).rstrip()] + typed[1:]
                run_dialogue(self, [keys], [b"n\r"], shown + [QUESTION_HYPHENS + "n"],
                             (answer, False))

    def test_enter_as_line_feed(self):
        run_dialogue(self, [b"n\n"], [b"y\n"],
                     [QUESTION_SEPARATOR + "n", QUESTION_HYPHENS + "y"], (False, True))


class TerminalModeTest(unittest.TestCase):
    def test_mode_while_asking(self):
        # Keys one by one without the terminal's echo, Enter as CR, bytes written untouched;
        # the interrupt key alone raises a signal, and without dropping text already written.
        with Workdir() as wd, bbsjoin(wd) as term:
            term.wait_for(QUESTION_SEPARATOR.rstrip())
            iflag, oflag, _, lflag, _, _, cc = termios.tcgetattr(term.child.child_fd)
            self.assertEqual(lflag & (termios.ICANON | termios.ECHO | termios.IEXTEN), 0)
            self.assertEqual(lflag & (termios.ISIG | termios.NOFLSH),
                             termios.ISIG | termios.NOFLSH)
            self.assertEqual(iflag & (termios.ICRNL | termios.IXON | termios.ISTRIP), 0)
            self.assertEqual(oflag & termios.OPOST, 0)
            self.assertEqual(cc[termios.VINTR], b"\x03")
            self.assertEqual((cc[termios.VSUSP], cc[termios.VQUIT]), (b"\x00", b"\x00"))
            self.assertEqual((cc[termios.VMIN], cc[termios.VTIME]), (1, 0))


class EditingKeysTest(unittest.TestCase):
    def test_keys_at_the_first_question(self):
        # Keys typed (chunks, with a pause between them), the line left on the screen, answer.
        cases = [
            ("Backspace", [b"n\x7fy\r"], "y", True),
            ("Ctrl-H", [b"n\x08y\r"], "y", True),
            ("Ctrl-S", [b"n\x13y\r"], "y", True),
            ("Ctrl-A", [b"no\x01yes\r"], "yes", True),
            ("lone Esc", [b"no\x1b", b"y\r"], "y", True),
            ("arrows, Delete, F1", [b"y\x1b[D\x1b[A\x1bOB\x1b[3~\x1bOP\r"], "y", True),
            ("Alt+key", [b"\x1bny\r"], "y", True),
            ("Tab, Ctrl-Z, Ctrl-\\, Ctrl-Q", [b"\tn\x1a\x1c\x11\r"], "n", False),
            ("a character with no code page 437 byte", ["\u20acy\r".encode()], "y", True),
        ]
        for what, chunks, shown, answer in cases:
            with self.subTest(what):
                run_dialogue(self, chunks, [b"n\r"],
                             [QUESTION_SEPARATOR + shown, QUESTION_HYPHENS + "n"], (answer, False))

    def test_copying_from_the_previous_line(self):
        # Ctrl-D copies one character of the previous line, Ctrl-F the rest from the same
        # position; the refused lines stay on the screen as typed.
        run_dialogue(self,
                     [b"maybe\r\x04\x04Y\x06\r\x06\x7f\x7f\x7f\x7f\ryes\r"],
                     [b"\x06\r"],
                     [QUESTION_SEPARATOR + "maybe", "maYbe", "m", "yes", QUESTION_HYPHENS + "yes"],
                     (True, True))

    def test_code_page_437_characters(self):
        # é is byte 0x82: it is echoed as itself and refused as an answer like any other.
        run_dialogue(self, ["\u00e9t\u00e9\ry\r".encode()], [b"n\r"],
                     [QUESTION_SEPARATOR + "\u00e9t\u00e9", "y", QUESTION_HYPHENS + "n"],
                     (True, False))

    def test_line_holds_at_most_126_characters(self):
        # The answer wraps over three screen lines; keys past the 126th are refused.
        typed = "y" + "a" * 125
        keys = typed.encode() + b"bcdef\r"
        text = QUESTION_SEPARATOR + typed
        run_dialogue(self, [keys], [b"n\r"],
                     [text[:80], text[80:160], text[160:], QUESTION_HYPHENS + "n"],
                     (True, False))


if __name__ == "__main__":
    unittest.main()
