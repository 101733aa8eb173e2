"""BBSJOIN.EXE joins like the Linux build: every listing of the shared corpus, for all four
answer pairs, and a listing larger than 64 KiB whose lines are longer than every buffer of the
DOS build (and than its whole segment), each joined byte for byte as the Linux build joins it.
Batch mode on both sides; the replacement goes through DOSBox's own COMMAND.COM."""

import os
import re
import shutil
import tempfile
import unittest

from bbsjoin_dos import (CORPUS_DIR, Drive, corpus_listings, host_batch, host_join,
                         require_program)

PAIRS = [(True, True), (True, False), (False, True), (False, False)]


def pair_folder(separator, strip):
    return ("Y" if separator else "N") + ("Y" if strip else "N")


def pair_options(separator, strip):
    return "--separator=%s --strip-hyphens=%s" % ("yes" if separator else "no",
                                                  "yes" if strip else "no")


def normalised_log(text):
    """A batch log with DOS's CR LF and backslashes as Linux writes it."""
    return text.replace("\r\n", "\n").replace("\\", "/")


def as_dos_writes(host_log):
    """The lines of a Linux log as BBSJOIN.EXE writes them: without the ambiguity line's count
    by separator word, which it leaves out."""
    return [re.sub(r" separator word \(.*?a plain word \d+\)", " separator word", line)
            if line.startswith("Ambiguous separator: ") else line for line in host_log.split("\n")]


def word_unshown(lines):
    """`lines` with the word a "Drops words:" line quotes made <shown> where it holds more than
    printable ASCII: BBSJOIN.EXE writes its bytes as they are, Linux in UTF-8 or escaped (and
    normalised_log made the escapes' backslashes slashes)."""
    def unshown(match):
        word = match.group(2)
        plain = all(" " <= c <= "~" for c in word) and "\\" not in word and "/" not in word
        return match.group(1) + (word if plain else "<shown>") + match.group(3)
    return [re.sub(r'^(Drops words: .*; first ")(.*)(" at line \d+\))$', unshown, line)
            for line in lines]


class CorpusTest(unittest.TestCase):
    """One DOSBox run joins the corpus four times over: a tree per answer pair, a folder per
    listing, each listing copied in as FILES.BBS (corpus names need not be DOS names)."""

    @classmethod
    def setUpClass(cls):
        require_program()
        cls.listings = corpus_listings()
        if not cls.listings:
            raise unittest.SkipTest("no corpus at " + CORPUS_DIR)
        cls.drive = Drive()
        cls.host = tempfile.mkdtemp(prefix="e2e-dos-host-")
        cls.folders = ["L%02d" % i for i in range(len(cls.listings))]
        for separator, strip in PAIRS:
            for folder, (_, path) in zip(cls.folders, cls.listings):
                with open(path, "rb") as f:
                    data = f.read()
                name = pair_folder(separator, strip) + "\\" + folder + "\\FILES.BBS"
                cls.drive.write(name, data)
                host_path = os.path.join(cls.host, *name.split("\\"))
                os.makedirs(os.path.dirname(host_path), exist_ok=True)
                with open(host_path, "wb") as f:
                    f.write(data)
        cls.drive.run(["BBSJOIN %s --recursive %s > %s.LOG"
                         % (pair_options(s, h), pair_folder(s, h), pair_folder(s, h))
                         for s, h in PAIRS])
        cls.host_results = [host_batch(cls.host, pair_options(s, h).split() +
                                       ["--recursive", pair_folder(s, h)]) for s, h in PAIRS]

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()
        shutil.rmtree(cls.host, ignore_errors=True)

    def test_every_listing_is_joined_as_the_linux_build_joins_it(self):
        for (separator, strip), (host_code, _) in zip(PAIRS, self.host_results):
            tree = pair_folder(separator, strip)
            for folder, (corpus_folder, _) in zip(self.folders, self.listings):
                with self.subTest(answers=tree, listing=corpus_folder):
                    where = tree + "\\" + folder
                    # Put in place under its own name: no _ listing and no lock file left.
                    self.assertEqual(self.drive.files(where), ["FILES.BBS"])
                    with open(os.path.join(self.host, tree, folder, "FILES.BBS"), "rb") as f:
                        self.assertEqual(self.drive.read(where + "\\FILES.BBS"), f.read())

    def test_exit_codes_and_logs_are_the_linux_builds(self):
        for index, ((separator, strip), (host_code, host_log)) in enumerate(
                zip(PAIRS, self.host_results)):
            tree = pair_folder(separator, strip)
            with self.subTest(answers=tree):
                self.assertEqual(self.drive.result.codes[index], host_code)
                dos_log = normalised_log(self.drive.text(tree + ".LOG"))
                # DOSBox's COMMAND.COM renames nothing with wildcards: BBSJOIN.EXE puts each new
                # listing in place itself and says so as routine, where bbscmd leaves nothing to
                # do. A listing joined but for its last line end is rewritten too.
                self.assertNotIn("Completed:", dos_log)
                put = [line for line in dos_log.split("\n") if line.startswith("Put in place:")]
                joined = (host_log.count("Reformatting ") +
                          host_log.count(" (a line end added after its last line)"))
                self.assertEqual(put, ["Put in place: FILES.BBS (from _FILES.BBS)"] * joined)
                # The reasons, on standard error on Linux, share standard output on MS-DOS.
                others = [line for line in dos_log.split("\n")
                          if not line.startswith(("Put in place:", "bbsjoin: "))]
                self.assertEqual(word_unshown(others), word_unshown(as_dos_writes(host_log)))


def long_line_listing():
    """A listing of about 330 KiB: ordinary entries around lines of 70,000 bytes of each kind
    the joiner treats apart, past the DOS build's 7 KiB buffers and its 64 KiB segment, and short lines with the bytes the
    line-end search looks at twice (tabs, control bytes, high letters, a Ctrl-Z inside)."""
    huge = 70000
    parts = []
    for i in range(600):
        parts.append(b"FILE%04d.ZIP  Entry number %d of an ordinary area, with a descrip-\r\n"
                     b"              | tion that goes on and on, over two lines, then \r\n"
                     b"              | a third.   \r\n" % (i, i))
        if i % 50 == 7:
            parts.append(b"TABS.ZIP\tkept\tas they are \xb3 box \xc4\xc4, \xa0\xa1\xff and \x01\x1f-\r\n"
                         b"   |\t\xdb\xdb \x7f\x80\x9f after a tab\x1a and a Ctrl-Z  \r\n"
                         b"\x1a   | a Ctrl-Z first\r\n")
        if i == 100:
            parts.append(b"LONGNAME.ZIP " + b"w" * huge + b"-\r\n")
        if i == 200:  # a continuation line that is a separator and one word longer than all
            parts.append(b"              | " + b"x" * huge + b"\r\n")
        if i == 300:  # blanks past every buffer, then the words and a hyphen
            parts.append(b"   |" + b" " * huge + b"after the blanks-\r\n")
        if i == 400:  # trailing blanks past every buffer; LF and lone CR line ends
            parts.append(b"              | trailing" + b" " * huge + b"\n   | lf only\r   | cr\r\n")
        if i == 500:  # an entry line that is one word with no blank at all
            parts.append(b"y" * huge + b"\r\n  | " + b"z" * (huge // 2) + b" " + b"q" * huge
                         + b"\r\n")
    return b"".join(parts) + b"LAST.ZIP  the end\r\n\x1ajunk after Ctrl-Z\r\n"


class LongLinesTest(unittest.TestCase):
    """One DOSBox run joins the listing with each answer pair, one folder each."""

    @classmethod
    def setUpClass(cls):
        require_program()
        cls.data = long_line_listing()
        cls.drive = Drive()
        for separator, strip in PAIRS:
            cls.drive.write(pair_folder(separator, strip) + "\\FILES.BBS", cls.data)
        cls.drive.run(["BBSJOIN %s %s > %s.LOG" % (pair_options(s, h), pair_folder(s, h),
                                                     pair_folder(s, h)) for s, h in PAIRS])

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()

    def test_joined_as_the_linux_build_joins_it(self):
        self.assertGreater(len(self.data), 320 * 1024)
        for index, (separator, strip) in enumerate(PAIRS):
            folder = pair_folder(separator, strip)
            with self.subTest(answers=folder):
                self.assertEqual(self.drive.result.codes[index], 0,
                                 self.drive.text(folder + ".LOG"))
                self.assertEqual(self.drive.files(folder), ["FILES.BBS"])
                joined = self.drive.read(folder + "\\FILES.BBS")
                self.assertEqual(joined, host_join(self.data, separator, strip))


if __name__ == "__main__":
    unittest.main()
