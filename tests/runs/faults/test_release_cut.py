"""The release file is cut short after it passed its check, while the
installer waits on the directory page. Linux refuses to write to a running
program, so drive C: is an overlay and the file is cut in its upper folder,
as another machine would cut a file on a shared disk."""
import os
import unittest

from faultlib import ESC, F10, FILES, HEAD, OFFSET, PAYLOAD, Drive, Fed, mount, read, reported, \
    wait_for_screen


class ReleaseCut(unittest.TestCase):

    def test_files_beyond_the_cut_are_named(self):
        cases = [
            ("inside an entry", OFFSET[PAYLOAD[1]] + 5000, 1),
            ("at the end of an entry", OFFSET[PAYLOAD[9]], 9),
            ("down to the head", HEAD, 0),
        ]
        for what, cut, first in cases:
            with self.subTest(what):
                d = Drive(self)
                lower, work, merged = (os.path.join(d.root, n) for n in ("lower", "work", "M"))
                os.makedirs(lower)
                os.makedirs(work)
                mount(self, merged, "lowerdir=%s,upperdir=%s,workdir=%s" % (lower, d.c, work),
                      source="overlay", fstype="overlay")
                start = os.path.join(merged, "DOWNLOAD")
                run = Fed(d, os.path.join(start, "VE170DO.EXE"), start, drives="C=" + merged)
                self.addCleanup(run.p.kill)
                run.send("x" + "AGREE\r" + ESC + "C:\\VT")
                wait_for_screen(d, "DIRECTORY TO INSTALL VANTRELL", "C:\\VT ")
                os.truncate(os.path.join(d.download, "VE170DO.EXE"), cut)
                run.send(F10)
                r = run.finish()

                self.assertEqual(r.returncode, 200, r.stderr)
                vt = d.path("VT")
                for n in PAYLOAD[:first]:
                    self.assertEqual(read(os.path.join(vt, n)), read(os.path.join(FILES, n)), n)
                size = {n: os.path.getsize(os.path.join(vt, n)) for n in PAYLOAD[first:]}
                self.assertEqual(size[PAYLOAD[first]], max(cut - OFFSET[PAYLOAD[first]], 0))
                self.assertEqual(set(size[n] for n in PAYLOAD[first + 1:]), {0})
                self.assertEqual(reported(r.stdout), PAYLOAD[first:])
                self.assertEqual(r.stdout.decode().splitlines()[-1],
                                 "Vantrell installation is incomplete.")
                self.assertEqual(r.screen.keys, b"")


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
