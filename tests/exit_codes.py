"""The exit codes and error numbers, as every text states them, against the program's own.

The README's exit-code table is the one list: its codes must be exactly those the program's
sources define, and --help, bbsjoin(1) (its source and, where groff is found, its text for
Linux and for the Windows zip), the DOS and Windows README.TXT and docs/error-numbers.md
must give each code they name the meaning the list gives it (each phrase the list sets in
bold), and name every code they must.

Run with BBSJOIN (the built program) and BBSJOIN_SOURCE_DIR; GROFF is optional.
"""
import os
import re
import shutil
import subprocess
import sys
import unittest

SOURCE = os.environ.get("BBSJOIN_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
BBSJOIN = os.environ.get("BBSJOIN")

# The codes every text of exit codes must name.
SUMMARY_CODES = {0, 1, 64, 203, 255}


def read(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return f.read()


def plain(text):
    """Lower case, single blanks, for phrase matching."""
    return re.sub(r"\s+", " ", text).strip().lower()


# --- the program's own table --------------------------------------------------------------

def constants(path):
    """name -> value of every `kName = N` in a source file."""
    return {m.group(1): int(m.group(2))
            for m in re.finditer(r"\b(k[A-Z]\w*)\s*=\s*(\d+)\b", read(path))}


def program_codes():
    """The exit codes the program can end with, from the sources that define them."""
    dos = constants("platform/error.h")  # the DOS error numbers the program reports
    codes = set(dos.values())
    decisions = read("platform/msdos/decisions.cpp")
    base = int(re.search(r"kCriticalBase\s*=\s*(\d+)", decisions).group(1))
    # MS-DOS's critical errors: the base plus each code, up to general failure.
    codes |= set(range(base, dos["kGeneralFailure"] + 1))
    codes.add(constants("front/options.h")["kUsageExitCode"])
    codes.add(constants("front/batch_log.h")["kStoppedExitCode"])
    codes.add(constants("platform/msdos/runtime/runtime.h")["kHeapOverflow"])
    # 0 and 1: the outcomes of a whole run (front/run.h, BatchExitCode).
    batch_log = read("front/batch_log.cpp")
    body = batch_log[batch_log.index("int BatchExitCode("):]
    codes |= {int(n) for n in re.findall(r"return (\d+);", body[:body.index("\n}")])}
    return codes


# --- each text's codes ----------------------------------------------------------------------

def section(text, start, end_pattern):
    """The text from the line `start` to the next line matching end_pattern."""
    i = text.index(start)
    rest = text[i + len(start):]
    m = re.search(end_pattern, rest, re.M)
    return rest[:m.start()] if m else rest


def markdown_rows(text, number_column):
    """code -> meaning of each table row whose column `number_column` is a number."""
    rows = {}
    for line in text.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if line.lstrip().startswith("|") and len(cells) > number_column:
            if re.fullmatch(r"\d+", cells[number_column]):
                code = int(cells[number_column])
                meaning = " ".join(cells[number_column + 1:])
                rows[code] = rows.get(code, "") + " " + meaning
    return rows


def the_list():
    """code -> (meaning, bold phrases) of the README's exit-code table."""
    table = section(read("README.md"), "## Exit codes\n", r"^## ")
    rows = markdown_rows(table, 0)
    return {code: (meaning, [plain(b) for b in re.findall(r"\*\*(.+?)\*\*", meaning)])
            for code, meaning in rows.items()}, table


def roff_plain(text):
    """roff source as the words it shows."""
    out = []
    for line in text.splitlines():
        if line.startswith(".") and not re.match(r"\.(B|I|BR|RB|BI|IB|IR|RI)\b", line):
            continue
        line = re.sub(r"^\.\w+\s?", "", line)
        line = line.replace('"', "")
        out.append(line)
    text = "\n".join(out)
    text = re.sub(r"\\f[BIRP]", "", text)
    return text.replace("\\-", "-").replace("\\(dq", '"').replace("\\e", "\\")


def man_codes(source):
    """code -> meaning from bbsjoin(1)'s EXIT STATUS items and ERROR NUMBERS table."""
    codes = {}
    status = section(source, ".SH EXIT STATUS\n", r"^\.SH ")
    for item in status.split(".TP\n")[1:]:
        tag, _, body = item.partition("\n")
        tag = roff_plain(tag).strip()
        codes[int(tag) if tag.isdigit() else tag] = roff_plain(body)
    table = section(source, ".TS\n", r"^\.TE")
    for line in table.splitlines():
        cells = line.split("\t")
        if len(cells) == 3 and cells[1].isdigit():
            code = int(cells[1])
            codes[code] = codes.get(code, "") + " " + roff_plain(cells[2])
    return codes


def man_text_codes(text):
    """The same from the manual as groff renders it for the Windows zip (bbsjoin.txt)."""
    codes = {}
    status = section(text, "\nEXIT STATUS\n", r"^\S")
    current = None
    for line in status.splitlines():
        m = re.match(r"^ {7}(\d+|other)(?: {2,}(.*))?$", line)
        if m:
            current = int(m.group(1)) if m.group(1).isdigit() else m.group(1)
            codes[current] = m.group(2) or ""
        elif current is not None:
            codes[current] += " " + line
    table = section(text, "\nERROR NUMBERS\n", r"^\S")
    for line in table.splitlines():
        m = re.match(r"^\s+\S.*?\s{2,}(\d+)\s{2,}(\S.*)$", line)
        if m:
            code = int(m.group(1))
            codes[code] = codes.get(code, "") + " " + m.group(2)
    return codes


def readme_txt_codes(text):
    """code -> meaning from README.TXT's exit-code list: `  N    meaning` and its go-on lines."""
    codes = {}
    block = section(text, "Exit codes (ERRORLEVEL)\n", r"^\S.*\n-+$")
    current = None
    for line in block.splitlines():
        m = re.match(r"^  (\d+)\s+(\S.*)$", line)
        if m:
            current = int(m.group(1))
            codes[current] = m.group(2)
        elif current is not None and re.match(r"^ {5,}\S", line):
            codes[current] += " " + line
        else:
            current = None
    return codes, block


def help_codes(text):
    """code -> meaning from --help's `Exit codes:` sentence; a range N to M as "N-M"."""
    sentence = text[text.index("Exit codes:") + len("Exit codes:"):]
    sentence = plain(sentence[:re.search(r"\.\s*(\n|$)", sentence).start()])
    codes = {}
    for item in sentence.split(";"):
        m = re.match(r"\s*(\d+)(?: to (\d+))?\s+(.*)", item)
        if not m:
            continue
        key = f"{m.group(1)}-{m.group(2)}" if m.group(2) else int(m.group(1))
        codes[key] = m.group(3).strip()
        inside = re.search(r"\((.*)\)", m.group(3))
        for inner in (inside.group(1) if inside else "").split(","):
            n = re.match(r"\s*(\d+)\s+(.*)", inner)
            if n:
                codes[int(n.group(1))] = n.group(2)
    return codes, sentence


class ExitCodes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.codes, cls.table = the_list()

    def check_text(self, name, codes, must_name):
        """Every code `codes` names is on the list with the list's meaning; must_name are there."""
        numbered = {c for c in codes if isinstance(c, int)}
        self.assertEqual(set(), numbered - set(self.codes), f"{name} names codes the list lacks")
        self.assertEqual(set(), set(must_name) - numbered, f"{name} lacks codes of the list")
        for code in sorted(numbered):
            for phrase in self.codes[code][1]:
                self.assertIn(phrase, plain(codes[code]),
                              f"{name}: code {code} is not '{phrase}' there: {codes[code]!r}")

    def test_the_list_is_the_programs_table(self):
        self.assertEqual(program_codes(), set(self.codes),
                         "the README's exit-code table and the program's codes differ")
        for code, (meaning, phrases) in self.codes.items():
            self.assertTrue(phrases, f"code {code} has no phrase in bold: {meaning!r}")
        self.assertIn("dos error number", plain(self.table))

    def test_manual_page(self):
        source = read("man/bbsjoin.1")
        codes = man_codes(source)
        self.check_text("bbsjoin(1)", codes, set(self.codes))
        self.assertIn("dos error number", plain(codes["other"]))

    @unittest.skipUnless(os.environ.get("GROFF") or shutil.which("groff"), "no groff")
    def test_manual_as_the_windows_zip_holds_it(self):
        groff = os.environ.get("GROFF") or shutil.which("groff")
        # The same command as cmake/package_texts.cmake, and the page as man shows it.
        self.assertIn("-P-c -P-b -P-o -P-u -rwindows=1 -rHY=0 -Wbreak",
                      read("cmake/package_texts.cmake"))
        for name, system in (("bbsjoin.txt", ["-rwindows=1", "-rHY=0", "-Wbreak"]),
                             ("bbsjoin(1) rendered", [])):
            text = subprocess.run([groff, "-t", "-man", "-Tascii", "-P-c", "-P-b", "-P-o",
                                   "-P-u", *system, os.path.join(SOURCE, "man/bbsjoin.1")],
                                  capture_output=True, text=True, check=True).stdout
            codes = man_text_codes(text)
            self.check_text(name, codes, set(self.codes))
            self.assertIn("dos error number", plain(codes["other"]))

    def test_sysops_guides(self):
        for path in ("packaging/dos/README.TXT", "packaging/windows/README.TXT"):
            codes, block = readme_txt_codes(read(path))
            self.check_text(path, codes, set(self.codes))
            self.assertIn("dos error number", plain(block))

    def test_error_numbers_document(self):
        text = read("docs/error-numbers.md")
        # The mapping tables: what a system's error becomes, the number, its meaning.
        codes = markdown_rows(text, 1)
        self.check_text("docs/error-numbers.md", codes, set())
        runtime = markdown_rows(section(text, "## MS-DOS run-time errors\n", r"^## "), 0)
        self.check_text("docs/error-numbers.md (run-time)", runtime, {203})

    @unittest.skipUnless(BBSJOIN, "BBSJOIN not set")
    def test_help(self):
        out = subprocess.run([BBSJOIN, "--help"], capture_output=True, text=True, check=True)
        codes, sentence = help_codes(out.stdout)
        self.check_text("--help", codes, SUMMARY_CODES)
        ranges = [c for c in codes if isinstance(c, str)]
        self.assertEqual(1, len(ranges), f"--help gives no range of error numbers: {sentence}")
        low, high = (int(n) for n in ranges[0].split("-"))
        errors = {c for c in self.codes if c not in SUMMARY_CODES}
        self.assertEqual((min(errors), max(errors)), (low, high), "--help's range of numbers")
        self.assertIn("dos error number", codes[ranges[0]])


class Parsers(unittest.TestCase):
    """The readers themselves, on small texts, so that a reader that finds nothing cannot pass."""

    def test_help_sentence(self):
        codes, _ = help_codes("Exit codes: 0 all done; 2 to 9 the DOS error number (4 x y, 5 z);"
                              "\n64 a usage error.\nSee x.")
        self.assertEqual({0: "all done", "2-9": "the dos error number (4 x y, 5 z)", 4: "x y",
                          5: "z", 64: "a usage error"}, codes)

    def test_readme_txt_block(self):
        codes, _ = readme_txt_codes("Exit codes (ERRORLEVEL)\n-----\n\n  0    all done\n"
                                    "  1    not replaced,\n       or left untouched\n"
                                    "  Any other: 2 file not found\n\nNext\n----\n")
        self.assertEqual({0: "all done", 1: "not replaced,        or left untouched"}, codes)

    def test_mismatch_is_found(self):
        case = ExitCodes("test_manual_page")
        case.codes = {2: ("**file not found**", ["file not found"])}
        with self.assertRaises(AssertionError):
            case.check_text("t", {2: "path not found"}, {2})
        with self.assertRaises(AssertionError):
            case.check_text("t", {3: "path not found"}, set())
        with self.assertRaises(AssertionError):
            case.check_text("t", {}, {2})
        case.check_text("t", {2: "File  not\nfound (ENOENT)"}, {2})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
