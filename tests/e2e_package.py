"""The Debian package CPack makes of this build: its name, control fields and files; unpacked
into a scratch directory (the machine's own packages untouched), its bbsjoin joins corpus
listings with the bbscmd beside it, and its bash completion completes the options, and the
values, that `bbsjoin --help` documents."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from bbsterm import BBSJOIN, CORPUS_DIR, SOURCE_DIR, TIMEOUT, environment, reference_join

BUILD_DIR = os.environ.get("BBSJOIN_BUILD_DIR", "")
CPACK = os.environ.get("CPACK_COMMAND", "cpack")

# What the package installs besides the directories, with the source of each compressed file.
PROGRAMS = ["usr/bin/bbsjoin", "usr/bin/bbscmd"]
GZIPPED = {
    "usr/share/man/man1/bbsjoin.1.gz": "man/bbsjoin.1",
    "usr/share/man/man1/bbscmd.1.gz": "man/bbscmd.1",
    "usr/share/doc/bbsjoin/changelog.gz": "NEWS",
    "usr/share/doc/bbsjoin/changelog.Debian.gz": "packaging/changelog",
}
COMPLETION = "usr/share/bash-completion/completions/bbsjoin"
OTHER_FILES = ["usr/share/doc/bbsjoin/copyright", COMPLETION, "usr/share/lintian/overrides/bbsjoin"]


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, check=True, timeout=300, **kwargs)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if shutil.which("dpkg-deb") is None:
            raise unittest.SkipTest("dpkg-deb is not installed")
        cls.scratch = tempfile.mkdtemp(prefix="bbsjoin-deb-")
        # cpack itself rather than the package target: the package of the programs this build
        # made, in a directory of the test's own (nothing is built while other tests run).
        out = os.path.join(cls.scratch, "out")
        run([CPACK, "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", out])
        debs = glob.glob(os.path.join(out, "*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        cls.root = os.path.join(cls.scratch, "root")
        run(["dpkg-deb", "-x", cls.deb, cls.root])
        cls.bbsjoin = os.path.join(cls.root, "usr/bin/bbsjoin")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

    def test_name_and_control_fields(self):
        version = run([BBSJOIN, "--version"]).stdout.split()[1]
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertEqual(os.path.basename(self.deb), f"bbsjoin_{version}-1_{arch}.deb")
        self.assertEqual(self.field("Package"), "bbsjoin")
        self.assertEqual(self.field("Version"), f"{version}-1")
        self.assertEqual(self.field("Architecture"), arch)
        self.assertEqual(self.field("Section"), "utils")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@\s]+@[^@\s]+\.[a-z]+>$")
        # A synopsis and two lines of description, none longer than Debian allows.
        description = self.field("Description").split("\n")
        self.assertEqual(len(description), 3, description)
        self.assertTrue(all(len(line) <= 80 for line in description), description)

    def test_depends_names_the_packages_of_the_linked_libraries(self):
        wanted = set()
        for program in PROGRAMS:
            path = os.path.join(self.root, program)
            dynamic = run(["readelf", "-d", path]).stdout
            needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
            if not needed:
                continue
            loaded = dict(re.findall(r"^\s*(\S+) => (/\S+)", run(["ldd", path]).stdout, re.M))
            for soname in needed:
                # The package that holds the very file the loader takes.
                owners = run(["dpkg", "-S", "*/" + soname]).stdout.splitlines()
                found = {line.split(":")[0] for line in owners
                         if os.path.realpath(line.split(": ", 1)[1]) ==
                         os.path.realpath(loaded[soname])}
                self.assertEqual(len(found), 1, (soname, owners))
                wanted |= found
        self.assertIn("libc6", wanted)
        depends = {d.split()[0] for d in self.field("Depends").split(", ")}
        self.assertEqual(depends, wanted)

    def test_files_owners_and_modes(self):
        listing = run(["dpkg-deb", "-c", self.deb]).stdout.splitlines()
        files = {}
        for line in listing:
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", line)
            if not mode.startswith("d"):
                files[path.removeprefix("./")] = mode
        self.assertEqual(sorted(files), sorted(PROGRAMS + list(GZIPPED) + OTHER_FILES))
        for path, mode in files.items():
            self.assertEqual(mode, "-rwxr-xr-x" if path in PROGRAMS else "-rw-r--r--", path)
        for path in PROGRAMS:
            sections = run(["readelf", "-S", "-W", os.path.join(self.root, path)]).stdout
            self.assertNotIn(".symtab", sections, path + " is not stripped")
        for path, source in GZIPPED.items():
            with open(os.path.join(self.root, path), "rb") as f:
                data = f.read()
            with open(os.path.join(SOURCE_DIR, source), "rb") as f:
                self.assertEqual(gzip.decompress(data), f.read(), path)
            # gzip -n: no file name (flag bit 3), no time stamp, so the package is reproducible.
            self.assertEqual(data[3] & 0x08, 0, path)
            self.assertEqual(data[4:8], b"\0\0\0\0", path)
        with open(os.path.join(self.root, "usr/share/doc/bbsjoin/copyright")) as f:
            self.assertEqual(f.readline().strip(),
                             "Format: https://www.debian.org/doc/packaging-manuals/"
                             "copyright-format/1.0/")

    def test_unpacked_bbsjoin_joins_with_the_bbscmd_beside_it(self):
        if not os.path.isdir(CORPUS_DIR):
            self.skipTest("no corpus at " + CORPUS_DIR)
        # (corpus folder, listing, --separator, --strip-hyphens): bars, a code page 866 listing
        # with bars, column-aligned continuation lines with hyphens.
        cases = [("06-tc-wdx-pipe", "files.bbs", "yes", "no"),
                 ("07-cp866-pipe", "files.bbs", "yes", "no"),
                 ("01-bfds-aligned-cont", "FILES.BBS", "no", "yes")]
        # Without COMSPEC and with no build tree on PATH: the only bbscmd within reach is the
        # one unpacked beside bbsjoin.
        env = environment()
        env["PATH"] = "/usr/bin:/bin"
        with tempfile.TemporaryDirectory(prefix="bbsjoin-deb-areas-") as areas:
            originals = {}
            for folder, name, _sep, _strip in cases:
                os.mkdir(os.path.join(areas, folder))
                with open(os.path.join(CORPUS_DIR, folder, name), "rb") as f:
                    originals[folder] = f.read()
                with open(os.path.join(areas, folder, name), "wb") as f:
                    f.write(originals[folder])

            # The control: with the unpacked bbscmd gone, no listing is replaced.
            bbscmd = os.path.join(self.root, "usr/bin/bbscmd")
            os.rename(bbscmd, bbscmd + ".away")
            try:
                failed = subprocess.run([self.bbsjoin, "--separator=yes", "--strip-hyphens=no",
                                         cases[0][0]], cwd=areas, env=env, capture_output=True,
                                        timeout=TIMEOUT)
            finally:
                os.rename(bbscmd + ".away", bbscmd)
            self.assertNotEqual(failed.returncode, 0, failed.stdout)
            with open(os.path.join(areas, cases[0][0], cases[0][1]), "rb") as f:
                self.assertEqual(f.read(), originals[cases[0][0]])
            os.remove(os.path.join(areas, cases[0][0], "_" + cases[0][1]))

            for sep, strip in sorted({(c[2], c[3]) for c in cases}):
                folders = [c[0] for c in cases if (c[2], c[3]) == (sep, strip)]
                done = subprocess.run([self.bbsjoin, f"--separator={sep}",
                                       f"--strip-hyphens={strip}", "--", *folders],
                                      cwd=areas, env=env, capture_output=True, text=True,
                                      timeout=TIMEOUT)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertRegex(done.stdout, rf"\nSummary: {len(folders)} director(y|ies), "
                                 rf"{len(folders)} listings joined, ")
            for folder, name, sep, strip in cases:
                self.assertEqual(os.listdir(os.path.join(areas, folder)), [name], folder)
                with open(os.path.join(areas, folder, name), "rb") as f:
                    self.assertEqual(f.read(), reference_join(originals[folder], sep == "yes",
                                                              strip == "yes"), folder)

    def complete(self, words, cwd=None):
        """The completion function `complete -p bbsjoin` names, called as bash calls it with
        the cursor at the end of the last of `words`; returns COMPREPLY."""
        script = ('source "$1"; shift; registered=$(complete -p bbsjoin) || exit 3\n'
                  '[[ $registered =~ -F\\ ([^ ]+)\\ bbsjoin$ ]] || exit 4\n'
                  'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"\n'
                  'COMP_POINT=${#COMP_LINE}; COMPREPLY=()\n'
                  '"${BASH_REMATCH[1]}" bbsjoin "${COMP_WORDS[COMP_CWORD]}" '
                  '"${COMP_WORDS[COMP_CWORD - 1]}"\n'
                  'printf "%s\\n" "${COMPREPLY[@]}"\n')
        done = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash",
                               os.path.join(self.root, COMPLETION), *words], cwd=cwd,
                              capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        return sorted(filter(None, done.stdout.split("\n")))

    def test_completion(self):
        run(["bash", "-n", os.path.join(self.root, COMPLETION)])
        with tempfile.TemporaryDirectory(prefix="bbsjoin-deb-complete-") as cwd:
            for name in ("areas", "dos", "-x"):
                os.mkdir(os.path.join(cwd, name))
            open(os.path.join(cwd, "FILES.BBS"), "w").close()
            # (words up to the cursor, as bash splits them at = by default; replies)
            cases = [
                (["--sep"], ["--separator="]),
                (["--str"], ["--strip-hyphens="]),
                (["--separator", "=", ""], ["auto", "no", "yes"]),
                (["--separator", "=", "a"], ["auto"]),
                (["--strip-hyphens", "=", ""], ["no", "yes"]),
                (["--strip-hyphens", "="], ["no", "yes"]),
                # The value as the next word.
                (["--separator", ""], ["auto", "no", "yes"]),
                (["--strip-hyphens", "y"], ["yes"]),
                # = not a word break: the whole word is replaced.
                (["--separator=n"], ["--separator=no"]),
                # An option given is not offered again.
                (["--separator", "=", "yes", "--recursive", "--"],
                 ["--codepage=", "--color=", "--dry-run", "--help", "--log-append", "--log=",
                  "--strip-hyphens=", "--version"]),
                # The log's name is a file's.
                (["--log", "=", "FI"], ["FILES.BBS"]),
                # Directories, and only directories, after the options and after --.
                (["--separator=yes", ""], ["-x", "areas", "dos"]),
                (["--recursive", "d"], ["dos"]),
                (["--", "-"], ["-x"]),
                (["--help", ""], []),
            ]
            for words, replies in cases:
                with self.subTest(words=words):
                    self.assertEqual(self.complete(["bbsjoin", *words], cwd), replies)

    def test_completion_offers_what_help_documents(self):
        usage = run([self.bbsjoin, "--help"]).stdout
        documented = set(re.findall(r"--[a-z][a-z-]*=?", usage))
        self.assertTrue({"--separator=", "--strip-hyphens=", "--help"} <= documented, usage)
        self.assertEqual(set(self.complete(["bbsjoin", "-"])), documented)
        for option, values in re.findall(r"(--[a-z-]+)=([a-z0-9|-]+)", usage):
            with self.subTest(option=option):
                self.assertEqual(self.complete(["bbsjoin", option, "=", ""]),
                                 sorted(values.split("|")))


if __name__ == "__main__":
    unittest.main()
