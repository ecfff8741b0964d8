"""The installation drive fills up during the extraction: a small tmpfs as
drive D:, with VANTRELL_FREE claiming room so the disk-space rule lets the run
start. Every file that did not reach the disk whole is named, the run ends
with 200, and nothing says that the installation is complete. Without the
claim, the drive's real free space stops the run before anything is written."""
import os
import shutil
import unittest

from faultlib import ESC, F10, FILES, PAYLOAD, RELEASE, SIZE, Drive, fresh_install_keys, \
    mount, read, reported


def pages(n):
    return (n + 4095) // 4096 * 4096


class DiskFull(unittest.TestCase):

    def run_on(self, size):
        d = Drive(self)
        small = os.path.join(d.root, "D")
        mount(self, small, "size=%d" % size)
        r = d.run(fresh_install_keys("D:\\VT"),
                  env={"VANTRELL_DRIVES": "C=%s;D=%s" % (d.c, small), "VANTRELL_FREE": str(1 << 30)})
        return d, os.path.join(small, "VT"), r

    def test_every_short_file_is_named(self):
        up_to_last = sum(pages(SIZE[n]) for n in PAYLOAD[:-1])
        cases = [
            ("in the first entry", 64 * 1024, PAYLOAD[0]),
            ("half way", 1 << 20, None),
            ("in the last entry", up_to_last + 16 * 1024, PAYLOAD[-1]),
        ]
        for what, size, first in cases:
            with self.subTest(what):
                d, vt, r = self.run_on(size)
                self.assertEqual(r.returncode, 200, r.stderr)
                short = [n for n in PAYLOAD
                         if not os.path.exists(os.path.join(vt, n))
                         or read(os.path.join(vt, n)) != read(os.path.join(FILES, n))]
                self.assertTrue(short)
                if first:
                    self.assertEqual(short[0], first)
                self.assertEqual(reported(r.stdout), short)
                for n in short:
                    self.assertLess(os.path.getsize(os.path.join(vt, n)), SIZE[n], n)
                lines = r.stdout.decode().splitlines()
                self.assertEqual(lines[-1], "Vantrell installation is incomplete.")
                self.assertNotIn(b"complete.  Type", r.stdout)
                # The end is on the screen too, scrolled up as lines come; no start command waits.
                shown = [row.rstrip() for row in r.screen.rows if row.strip()]
                self.assertEqual(shown[-2:], lines[-2:])
                self.assertEqual(r.screen.keys, b"")
                self.assertFalse(all(a == 0x70 for a in r.screen.attrs[15][12:69]), "gauge full")

    def test_the_real_free_space_refuses_a_small_drive(self):
        # Without VANTRELL_FREE the filesystem's own figure counts, in DOS's 32 KiB clusters.
        d = Drive(self)
        small = os.path.join(d.root, "D")
        mount(self, small, "size=1m")
        r = d.run(fresh_install_keys("D:\\VT"), env={"VANTRELL_DRIVES": "C=%s;D=%s" % (d.c, small)})
        fs = os.statvfs(small)
        room = fs.f_bavail * fs.f_frsize // 32768 * 32768
        need = os.path.getsize(RELEASE) + 65536
        self.assertEqual(r.returncode, 200)
        self.assertEqual(r.stdout.decode(), "Insufficient disk space, an additional %dk is required.\n"
                         % (need // 1024 - room // 1024))
        self.assertEqual(os.listdir(os.path.join(small, "VT")), [])

    def test_release_started_there_is_kept(self):
        # A complete installation deletes VE170DO.EXE from the installation
        # directory; after a failed one it is what the user runs again.
        d = Drive(self)
        small = os.path.join(d.root, "D")
        mount(self, small, "size=%d" % (os.path.getsize(RELEASE) + (1 << 20)))
        vt = os.path.join(small, "VT")
        os.makedirs(vt)
        shutil.copy(RELEASE, vt)
        r = d.run("x" + "AGREE\r" + ESC + "D:\\VT" + F10, start=vt,
                  release=os.path.join(vt, "VE170DO.EXE"),
                  env={"VANTRELL_DRIVES": "C=%s;D=%s" % (d.c, small), "VANTRELL_FREE": str(1 << 30)})
        self.assertEqual(r.returncode, 200, r.stderr)
        self.assertTrue(reported(r.stdout))
        self.assertEqual(read(os.path.join(vt, "VE170DO.EXE")), read(RELEASE))


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
