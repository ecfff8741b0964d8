"""What a terminal sends besides the installer's own keys: Alt+key, which a
terminal sends as ESC and the key, and mouse reports. None of them may act as
Esc or type into a field."""
import os
import sys
import unittest

sys.dont_write_bytecode = True   # nothing of the run lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2elib import Drive, Session, check_standard_page  # noqa: E402


class TerminalKeys(unittest.TestCase):
    def test_alt_keys_and_mouse_reports_leave_the_pages_alone(self):
        d = Drive(self)
        t = Session(self, d)
        t.start()
        t.wait_text(24, 18, "Press any key to begin installation procedure")
        t.keys("x")
        t.wait_editing(21, 62, 5, "", at=0)

        # Alt+A is ignored by the field editor: the terms page stays.
        t.keys("M-a")
        t.type("AG")
        t.wait_editing(21, 62, 5, "AG", at=2)
        # An X10 mouse report (button 0 at column 1, row 1) types nothing.
        t.keys("-H", "1b", "5b", "4d", "20", "21", "21")
        t.type("REE")
        s = t.wait_editing(21, 62, 5, "AGREE", at=5)
        check_standard_page(self, s, "SOFTWARE LICENSE AGREEMENT")
        t.keys("Enter")

        # On the location page Alt keys do not skip the test.
        t.wait_editing(17, 12, 56, "C:\\DOWNLOAD", at=0)
        t.keys("M-x", "M-1", "M-Z")
        t.keys("End")
        t.wait_editing(17, 12, 56, "C:\\DOWNLOAD", at=11)
        t.keys("Escape")   # a lone Esc still skips it
        t.wait_editing(17, 12, 56, "", at=0)
        t.wait_text(15, 11, "DIRECTORY TO INSTALL VANTRELL")
        t.keys("Escape")
        self.assertEqual(t.exit_code(), 0)
        t.wait_text(0, 0, "Vantrell installation cancelled.")
        t.check_terminal_usable()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
