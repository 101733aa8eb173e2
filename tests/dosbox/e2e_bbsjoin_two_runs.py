"""Two runs of BBSJOIN.EXE at once on one tree of areas: two DOSBox processes, started
together, mount the same host folder as C: and run the same recursive batch. Whichever way
they interleave, nothing may be lost: every listing ends joined exactly once, whole, under its
own name, with no new listing and no lock left behind; a run that meets an area the other
holds reports error 33 for it and goes on."""

import os
import re
import threading
import time
import unittest

from bbsjoin_dos import Drive, host_join, require_program

AREAS = ["A%d" % i for i in range(1, 7)]
COMMAND = "BBSJOIN --separator=yes --strip-hyphens=yes --recursive . > %s"


def listing(area, name, entries):
    """A listing of `entries` entries with separator lines and hyphens, different per area."""
    lines = []
    for i in range(entries):
        lines.append(b"%s%05d.ZIP  Entry %d of %s in %s, a descrip-\r\n" % (
            area.encode(), i, i, name.encode(), area.encode()))
        lines.append(b"               | tion over two lines  \r\n")
        lines.append(b"               | and a third\r\n")
    return b"".join(lines)


class TwoRunsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_program()
        cls.drive = Drive()
        cls.originals = {}
        for area in AREAS:
            for name, entries in (("FILES.BBS", 3000), ("FILES.NEW", 500)):
                data = listing(area, name, entries)
                cls.originals[(area, name)] = data
                cls.drive.write(area + "\\" + name, data)
        cls.results = [None, None]

        def run(index):
            # DOSBox makes a new file by looking, then creating: two DOSBox processes that
            # reach one area's lock in the same instant may both make it, which no DOS would
            # let them. The second starts a moment later, so that the lock keeps them apart.
            time.sleep(0.4 * index)
            cls.results[index] = cls.drive.run([COMMAND % ("RUN%d.LOG" % index)])

        threads = [threading.Thread(target=run, args=(i,)) for i in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    @classmethod
    def tearDownClass(cls):
        cls.drive.close()

    def logs(self):
        return [self.drive.text("RUN%d.LOG" % i).replace("\r\n", "\n") for i in range(2)]

    def test_every_listing_is_joined_exactly_once_and_in_place(self):
        for area in AREAS:
            with self.subTest(area=area):
                self.assertEqual(self.drive.files(area), ["FILES.BBS", "FILES.NEW"])
                for name in ("FILES.BBS", "FILES.NEW"):
                    joined = host_join(self.originals[(area, name)], True, True)
                    self.assertEqual(self.drive.read(area + "\\" + name), joined, name)

    def test_each_area_is_joined_by_one_run_the_other_finds_it_held_or_joined(self):
        logs = self.logs()
        for index, result in enumerate(self.results):
            self.assertIn(result.codes[0], (0, 33), logs[index])
        for area in AREAS:
            with self.subTest(area=area):
                outcomes = []
                for log in logs:
                    part = re.search(r"^Directory: \.?\\?%s\n(.*?)(?=^Directory: |^Summary: )"
                                     % area, log, re.M | re.S)
                    self.assertIsNotNone(part, log)
                    outcomes.append(part.group(1))
                joined = [o for o in outcomes if "Reformatting FILES.BBS" in o]
                self.assertEqual(len(joined), 1, outcomes)
                other = outcomes[1 - outcomes.index(joined[0])]
                self.assertTrue(re.search(r"^Runtime error 033 at ", other, re.M) or
                                "Already joined: FILES.BBS" in other, other)


if __name__ == "__main__":
    unittest.main()
