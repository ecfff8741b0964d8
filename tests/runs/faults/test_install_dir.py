"""Installation directories that cannot be made or refuse new files: the
directory page says so and stays, nothing lands there, and the installation
goes on into the next directory the user names."""
import os
import unittest

from faultlib import DEL, ESC, F10, FILES, PAYLOAD, Drive, mount, read, screens


class RefusedDirectory(unittest.TestCase):

    def test_the_page_names_the_directory_and_stays(self):
        cases = [
            ("a file of that name", "C:\\VT"),
            ("a parent that does not exist", "C:\\NO\\VT"),
            ("a read-only parent", "D:\\NEW"),
            ("an existing directory on a read-only disk", "D:\\OLD"),
        ]
        for what, refused in cases:
            with self.subTest(what):
                d = Drive(self)
                with open(d.path("VT"), "w") as f:
                    f.write("a file")
                # D: is a read-only view of a folder that holds an empty OLD.
                disk = os.path.join(d.root, "disk")
                os.makedirs(os.path.join(disk, "OLD"))
                readonly = os.path.join(d.root, "D")
                if refused.startswith("D:"):
                    mount(self, readonly, "bind,ro", source=disk, fstype=None)
                keys = ("x" + "AGREE\r" + ESC + refused + F10 + "C:\\GOOD" + DEL * 10 + F10)
                r = d.run(keys, env={"VANTRELL_DRIVES": "C=%s;D=%s" % (d.c, readonly),
                                     "VANTRELL_SCREENS": os.path.join(d.root, "screens")})

                message = ('ERROR: "%s" cannot be created' % refused).ljust(72)
                shown = [s for s in screens(d) if s.text(21, 5, 72) == message]
                self.assertTrue(shown, "no screen with the message")
                page = shown[0]
                self.assertEqual(page.text(17, 12, 56).rstrip(), refused)
                self.assertEqual(page.attr(21, 5), 0x0E)
                self.assertTrue(all(a == 0x0E for a in page.attrs[21][5:77]))

                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(read(d.path("VT")), b"a file")
                self.assertFalse(os.path.exists(d.path("NO")))
                self.assertEqual(sorted(os.listdir(disk)), ["OLD"])
                self.assertEqual(os.listdir(os.path.join(disk, "OLD")), [])
                for n in PAYLOAD:
                    self.assertEqual(read(d.path("GOOD", n)), read(os.path.join(FILES, n)), n)
                self.assertEqual(read(d.path("GOOD", "VANTREL.INS")),
                                 b"C:\\DOWNLOAD\r\nC:\\GOOD\r\n")


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
