"""bbscmd as a program: its command line, its redirection, its messages and exit statuses.

The rules of DEL and REN themselves are unit-tested (cmdproc/); this runs the real program in
real directories the way bbsjoin and a user at a shell call it.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

BBSCMD = os.environ["BBSCMD"]


class BbscmdTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bbscmd-e2e-")
        self.addCleanup(shutil.rmtree, self.dir)

    def make(self, files):
        for name, text in files.items():
            with open(os.path.join(self.dir, name), "w") as f:
                f.write(text)

    def tree(self):
        out = {}
        for name in os.listdir(self.dir):
            with open(os.path.join(self.dir, name), newline="") as f:
                out[name] = f.read()
        return out

    def run_cmd(self, *args):
        r = subprocess.run([BBSCMD, *args], cwd=self.dir, capture_output=True,
                           stdin=subprocess.DEVNULL, timeout=30)
        # Bytes decoded by hand: text mode would hide the CR of each CR LF.
        r.stdout, r.stderr = r.stdout.decode(), r.stderr.decode()
        return r

    def test_the_listings_commands_as_words_and_as_one_argument(self):
        for args in (["/C", "del", "Files.*", ">", "NUL"], ["/C del Files.* > NUL"]):
            with self.subTest(args=args):
                self.make({"FILES.BBS": "old", "_FILES.BBS": "new", "files.bak": "old"})
                r = self.run_cmd(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
                r = self.run_cmd("/C", "rename", "_Files.*", "files.*", ">", "NUL")
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
                self.assertEqual(self.tree(), {"FILES.BBS": "new"})
                os.remove(os.path.join(self.dir, "FILES.BBS"))

    def test_messages_go_to_standard_output_or_where_redirected(self):
        self.make({"a.txt": "a"})
        cases = [
            (["/C", "del", "b.txt"], 1, "File not found\r\n", None),
            (["/C", "del b.txt >NUL"], 1, "", None),
            (["/C", "del", "b.txt", ">", "log"], 1, "", "File not found\r\n"),
            (["/C", "ren b.txt c.txt>log"], 1, "", "Duplicate file name or file not found\r\n"),
            (["/C", "copy", "a.txt", "b.txt"], 2, "Bad command or file name\r\n", None),
            (["/C", "del", "../a.txt"], 2, "Invalid path\r\n", None),
            # A command that did its work says nothing; its redirection file is still made.
            (["/C", "ren", "a.txt", "b.txt", ">", "log"], 0, "", ""),
        ]
        for args, status, stdout, log in cases:
            with self.subTest(args=args):
                log_path = os.path.join(self.dir, "log")
                if os.path.exists(log_path):
                    os.remove(log_path)
                r = self.run_cmd(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (status, stdout, ""))
                if log is None:
                    self.assertFalse(os.path.exists(log_path))
                else:
                    with open(log_path, newline="") as f:
                        self.assertEqual(f.read(), log)
        self.assertEqual(self.tree(), {"b.txt": "a", "log": ""})

    def test_a_line_it_cannot_take_goes_to_standard_error(self):
        self.make({"a.txt": "a"})
        cases = [
            ([], 2, "Usage: bbscmd /C command\r\n"),
            (["del", "a.txt"], 2, "Usage: bbscmd /C command\r\n"),
            (["/C", "del", "a.txt", ">"], 2, "Syntax error\r\n"),
            (["/C", "del", "a.txt", ">", "missing/log"], 2, "File creation error\r\n"),
        ]
        for args, status, stderr in cases:
            with self.subTest(args=args):
                r = self.run_cmd(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (status, "", stderr))
        self.assertEqual(self.tree(), {"a.txt": "a"})

    def test_an_empty_command_does_nothing(self):
        self.make({"a.txt": "a"})
        r = self.run_cmd("/C")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        self.assertEqual(self.tree(), {"a.txt": "a"})


if __name__ == "__main__":
    unittest.main()
