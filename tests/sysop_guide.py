"""A sysop's guide (a zip's README.TXT) as the tests read it, for MS-DOS and Windows alike:
its lines, the log lines it quotes, its nightly batch file and its tables of the two
questions, each to be compared with what the program does."""

import functools
import re


@functools.lru_cache(maxsize=None)
def lines(path, encoding):
    with open(path, encoding=encoding) as f:
        return tuple(f.read().splitlines())


def example(guide, start, count):
    """The `count` lines of `guide` from the one that begins (after its indent) with `start`,
    as one line: a guide wraps a long log line at 78 columns."""
    at = next(i for i, line in enumerate(guide) if line.strip().startswith(start))
    return " ".join(line.strip() for line in guide[at:at + count])


def flat(guide):
    """The guide as one line: a message it quotes may be wrapped."""
    return " ".join(line.strip() for line in guide)


def batch_file(guide):
    """The lines of the guide's nightly batch file, from @ECHO OFF to :END, its indent off."""
    start = guide.index("  @ECHO OFF")
    end = guide.index("  :END", start)
    return [line[2:] for line in guide[start:end + 1]]


def check_question_tables(test, guide, join):
    """Each "Before / Y gives / N gives" table of `guide`: the listing of the first column,
    joined by `join(data, separator, strip)` with Y and with N to the question (the other
    answer N), is the text of the other columns."""
    tables = [i for i, line in enumerate(guide) if "Y gives:" in line]
    test.assertEqual(len(tables), 3)
    for at in tables:
        header = guide[at]
        columns = [header.index("Before:"), header.index("Y gives:"), header.index("N gives:")]
        rows = []
        for line in guide[at + 1:]:
            if not line.strip():
                break
            rows.append([line[columns[0]:columns[1]].rstrip(),
                         line[columns[1]:columns[2]].strip(), line[columns[2]:].strip()])
        before = "".join(row[0] + "\r\n" for row in rows).encode("ascii")
        question = next(guide[i] for i in range(at, -1, -1) if guide[i].startswith("Question "))
        hyphens = question.startswith("Question 2:")
        for answer, column in ((True, 1), (False, 2)):
            with test.subTest(line=at + 1, answer=answer):
                shown = re.sub(r' \(lost: "[^"]*"\)', "",
                               " ".join(row[column] for row in rows if row[column]))
                separator, strip = (False, answer) if hyphens else (answer, False)
                test.assertEqual(join(before, separator, strip).decode("ascii").rstrip(), shown)
