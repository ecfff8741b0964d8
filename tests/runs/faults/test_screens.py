"""$VANTRELL_SCREENS, which the fault runs and tools/screenshots.sh read the
pages from: numbered in order, never the same screen twice in a row, every
page of a run among them, and the final screen last."""
import glob
import os
import unittest

from faultlib import Drive, fresh_install_keys, read


class Screens(unittest.TestCase):

    def test_a_fresh_installation_leaves_every_page(self):
        d = Drive(self)
        folder = os.path.join(d.root, "screens")   # made by the installer
        r = d.run(fresh_install_keys(), env={"VANTRELL_SCREENS": folder})
        self.assertEqual(r.returncode, 0, r.stderr)
        paths = sorted(glob.glob(os.path.join(folder, "*.txt")))
        names = [os.path.basename(p) for p in paths]
        self.assertEqual(names, ["%03d.txt" % i for i in range(1, len(names) + 1)])
        shots = [read(p) for p in paths]
        for a, b in zip(shots, shots[1:]):
            self.assertNotEqual(a, b)
        self.assertEqual(shots[-1], read(d.dump))
        text = [s.decode("utf-8") for s in shots]
        pages = ["All rights reserved", 'Type "AGREE"', "CONTAINING RELEASE",
                 "being tested for modifications", "DIRECTORY TO INSTALL",
                 "INSTALLATION PROGRESS"]
        at = [next((i for i, t in enumerate(text) if p in t), None) for p in pages]
        self.assertNotIn(None, at, dict(zip(pages, at)))
        self.assertEqual(at, sorted(at))


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
