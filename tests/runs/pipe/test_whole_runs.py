"""The packed sample release run as a user would, keys from a script."""
import os
import subprocess
import unittest

from runlib import (ARCHIVE, ESC, F10, FILES, PAYLOAD, Drive, fresh_install_keys,
                    local_stamp, read)


class Refusals(unittest.TestCase):
    """Everything before the first page: one console line, exit 200."""

    def check(self, drive, result, line):
        self.assertEqual(result.returncode, 200, result)
        self.assertEqual(result.stdout.decode(), line + "\n")
        self.assertEqual(sorted(os.listdir(drive.download)), ["VE170DO.EXE", "VE170DO.ZIP"])

    def test_any_parameter_is_refused(self):
        for args in (["/?"], ["x"], ["a", "b"]):
            d = Drive(self)
            self.check(d, d.run(args=args), "No parameters are applicable")

    def test_damaged_release_files(self):
        d = Drive(self)
        exe = os.path.join(d.download, "VE170DO.EXE")
        whole = read(exe)
        cases = [(whole[:46381], "Release file empty"),
                 (whole[:-1], "Release file invalid"),
                 (whole + b"\0", "Release file invalid")]
        for data, line in cases:
            with open(exe, "wb") as f:
                f.write(data)
            self.check(d, d.run(), line)

    def test_read_only_release_cannot_be_opened(self):
        d = Drive(self)
        os.chmod(os.path.join(d.download, "VE170DO.EXE"), 0o555)
        self.check(d, d.run(), "Unable to open release file")

    def test_no_room_on_the_start_drive(self):
        d = Drive(self)
        # need 2,120,169 + 65,536 = 2,185,705 bytes: 2,134k; room 1,000 bytes: 0k.
        self.check(d, d.run(env={"VANTRELL_FREE": "1000"}),
                   "Insufficient disk space, an additional 2134k is required.")

    def test_room_at_the_dos_cap_is_enough(self):
        d = Drive(self)
        # Nothing is typed: the run gets past the checks and stops at the first page.
        r = d.run(env={"VANTRELL_FREE": str(4 << 40)})
        self.assertEqual(r.returncode, 200)
        self.assertIn(b"no more keys", r.stderr)
        self.assertEqual(r.stdout, b"")


class FreshThenUpgrade(unittest.TestCase):

    def test_fresh_install_then_upgrade(self):
        d = Drive(self)
        r = d.run(fresh_install_keys())
        self.assertEqual(r.returncode, 0, r.stderr)
        vt = d.path("VT")
        for name in PAYLOAD:
            self.assertEqual(read(os.path.join(vt, name)), read(os.path.join(FILES, name)), name)
            self.assertEqual(local_stamp(os.path.join(vt, name)), (1999, 12, 15, 8, 0, 0), name)
        state = b"C:\\DOWNLOAD\r\nC:\\VT\r\n"
        self.assertEqual(read(os.path.join(vt, "VANTREL.INS")), state)
        self.assertEqual(read(os.path.join(d.download, "VANTREL.INS")), state)
        s = r.screen
        # The start command waits in the keyboard ring; the cursor on row 23, hidden.
        self.assertEqual(s.keys, b"V\0T\0\r\0")
        self.assertEqual(s.cursor[0:1] + (s.cursor[2],), (22, False))
        # The progress box under the page's raised bottom border, rows 22-25 blank.
        self.assertEqual(s.text(5, 5, 32), "The software is being installed.")
        self.assertTrue(s.text(15, 12, 57).startswith("■"))
        self.assertTrue(all(a == 0x70 for a in s.attrs[15][12:69]), "gauge full")
        self.assertEqual(s.text(19)[0], "└")
        for row in range(21, 25):
            self.assertEqual(s.text(row).strip(), "")

        # A second run from the download folder offers both directories again.
        r = d.run("x" + "agree\r" + F10 + F10)
        self.assertEqual(r.returncode, 0, r.stderr)
        s = r.screen
        self.assertEqual(s.text(21, 0, 56), 'Upgrade to 1.70 is complete.  Type "VT" to run Vantrell.')
        self.assertEqual(s.attr(21, 36), 0x0E)
        self.assertEqual(s.attr(21, 35), 0x0F)
        self.assertEqual(s.keys, b"")
        self.assertTrue(s.cursor[2])
        self.assertEqual(r.stdout, b'Upgrade to 1.70 is complete.  Type "VT" to run Vantrell.\n')
        listing = subprocess.run(["unzip", "-l", os.path.join(vt, "OLD-CFG.ZIP")],
                                 capture_output=True, text=True).stdout
        self.assertIn("VANTREL.AUT", listing)
        for name in PAYLOAD:
            self.assertEqual(read(os.path.join(vt, name)), read(os.path.join(FILES, name)), name)


class Endings(unittest.TestCase):

    def test_escape_on_the_terms_page_cancels(self):
        d = Drive(self)
        r = d.run("x" + "AGREE" + ESC)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.screen.text(0, 0, 32), "Vantrell installation cancelled.")
        # Without a terminal the pages are not shown, but console lines still are.
        self.assertEqual(r.stdout, b"Vantrell installation cancelled.\n")
        self.assertFalse(os.path.exists(os.path.join(d.download, "VANTREL.INS")))

    def test_input_ending_early_names_the_page_that_waited(self):
        stop = "Installation stopped: no more keys in the input. Waiting on the page "
        cases = [
            ("nothing typed", "", None,
             "[Press any key to begin installation procedure]."),
            ("the terms", "x", None,
             '[AGREEMENT: ESC-Cancel], which says '
             '[Type "AGREE" if you understand and accept ALL these terms:].'),
            ("the location", "xAGREE\r", None,
             "[INTEGRITY TEST: F10-Perform test, ESC-Skip test]."),
            ("a directory that cannot be made", fresh_install_keys(), "file VT",
             '[INSTALLATION: F10-Continue, ESC-Cancel], which says '
             '[ERROR: "C:\\VT" cannot be created].'),
            ("the WARNING page", "xAGREE\r" + F10, "changed archive",
             "[RELEASE FILE CORRUPT: F10-Install anyway, ESC-Cancel]."),
        ]
        for what, keys, setup, line in cases:
            with self.subTest(what):
                d = Drive(self)
                if setup == "file VT":
                    with open(d.path("VT"), "w") as f:
                        f.write("a file, not a folder")
                elif setup == "changed archive":
                    with open(os.path.join(d.download, "VE170DO.ZIP"), "r+b") as f:
                        f.seek(1000)
                        f.write(b"XXXX")
                r = d.run(keys)
                self.assertEqual(r.returncode, 200)
                self.assertEqual(r.stderr.decode(), stop + line + "\n")

    def test_a_file_that_cannot_be_written_is_reported(self):
        d = Drive(self)
        vt = d.path("VT")
        os.makedirs(vt)
        with open(os.path.join(vt, "READ.ME"), "w") as f:
            f.write("old")
        os.chmod(os.path.join(vt, "READ.ME"), 0o444)
        r = d.run(fresh_install_keys())
        self.assertEqual(r.returncode, 200)
        shown = str(r.screen)
        self.assertIn("Unable to write READ.ME completely.", shown)
        self.assertIn("Vantrell installation is incomplete.", shown)
        self.assertEqual(r.screen.keys, b"")
        self.assertEqual(read(os.path.join(vt, "READ.ME")), b"old")
        self.assertEqual(read(os.path.join(vt, "VT.EXE")), read(os.path.join(FILES, "VT.EXE")))


if __name__ == "__main__":
    import sys
    unittest.main(argv=sys.argv[:1])
