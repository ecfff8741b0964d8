"""A fresh installation in a real terminal, page by page, and the cancel on
the terms page."""
import os
import sys
import unittest

sys.dont_write_bytecode = True   # nothing of the run lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2elib import (BRIGHT, FIELD, GAUGE, HIGHLIGHT, NORMAL, SCALE, Drive, Session,
                    check_box, check_run, check_standard_page, check_status, check_welcome)

LOCATION_TEXT = [
    "The integrity test verifies that the release file that you are about",
    "to install is unmodified and in its original form.  This ensures that",
    "the software is distributed exactly as the author intended.  If this",
    "test fails, you may continue with the installation, but it will not",
    "certified as an official release and we ask that you not distribute",
    "VE170DO.ZIP further.",
]


class FreshInstallation(unittest.TestCase):
    def check_terms_page(self, s):
        check_standard_page(self, s, "SOFTWARE LICENSE AGREEMENT")
        check_status(self, s, [("AGREEMENT: ESC", True), ("-Cancel", False)])
        check_run(self, s, 5, 2, "TERMS and CONDITIONS:", HIGHLIGHT)
        check_run(self, s, 13, 25, '"bugs" yet undetected that could (in theory) cause', NORMAL)
        check_run(self, s, 16, 25, 'gladly work with you to resolve any real "bugs."', NORMAL)
        # The terms themselves: rows 9, 18 and 19 stand out, the rest is body text.
        for row in [r for r in range(3, 23) if r != 21]:
            end = 25 + len(s.text(row, 25, 53).rstrip())
            for col in range(1, 79):
                lit = (row == 5 and 2 <= col < 23) or (row in (9, 18, 19) and 25 <= col < end)
                self.assertEqual(s.cell(row, col).attr, HIGHLIGHT if lit else NORMAL, (row, col))
        for row in (5, 6, 7, 9, 11, 12, 13, 14, 15, 16, 18, 19):
            self.assertNotEqual(s.text(row, 25, 53).strip(), "", row)
        prompt = 'Type "AGREE" if you understand and accept ALL these terms: '
        self.assertEqual(s.text(21, 2, 59), prompt)
        self.assertEqual(s.attrs(21, 2, 59), [HIGHLIGHT if 8 <= c < 13 else NORMAL
                                              for c in range(2, 61)])
        self.assertEqual(s.attrs(21, 62, 5), [FIELD] * 5)

    def test_walk_through_a_fresh_installation(self):
        d = Drive(self)
        t = Session(self, d, env={"VANTRELL_SCREEN": os.path.join(d.root, "dump")})
        t.start()

        s = t.wait_text(24, 18, "Press any key to begin installation procedure")
        check_welcome(self, s)
        t.keys("x")   # ends the welcome screen and is discarded with it

        s = t.wait_editing(21, 62, 5, "", at=0)
        self.check_terms_page(s)
        # A wrong word leaves the field as typed and edits it again from its start.
        t.type("agrex")
        t.record("after-agrex")
        t.type("!")   # one more than the field holds: the bell, and nothing else
        t.wait_recorded("after-agrex", b"\a")
        t.keys("Enter")
        s = t.wait_editing(21, 62, 5, "agrex", at=0)
        self.assertEqual(s.text(2, 1, 26), "SOFTWARE LICENSE AGREEMENT")
        t.keys("End")   # a full field: onto its last cell
        t.wait_editing(21, 62, 5, "agrex", at=4)
        t.type("e")
        t.keys("Enter")

        # The archive location, first in a directory that does not hold it.
        s = t.wait_editing(17, 12, 56, "C:\\DOWNLOAD", at=0)
        check_standard_page(self, s, "SOFTWARE INSTALLATION")
        check_status(self, s, [("INTEGRITY TEST: F10", True), ("-Perform test, ", False),
                               ("ESC", True), ("-Skip test", False)])
        for i, line in enumerate(LOCATION_TEXT):
            check_run(self, s, 6 + i, 5, line, NORMAL)
        check_box(self, s, 15, 10, 3, 58, 'DIRECTORY CONTAINING RELEASE "ZIP" FILE')
        self.assertEqual(s.text(21, 1, 78).strip(), "")
        wrong = "c:\\" + "x" * 53   # the whole field
        t.type(wrong)
        t.keys("F10")
        message = ('ERROR: "' + wrong.upper() + '\\VE170DO.ZIP" not found!')[:72]
        s = t.wait_text(21, 5, message)
        check_run(self, s, 21, 5, message, HIGHLIGHT)
        s = t.wait_editing(17, 12, 56, wrong.upper(), at=0)
        check_run(self, s, 21, 5, message, HIGHLIGHT)
        t.type("C:\\DOWNLOAD")
        t.keys(*["DC"] * 45)   # pulls the rest of the old text out of the field
        t.wait_editing(17, 12, 56, "C:\\DOWNLOAD", at=11)
        t.keys("F10")   # found: the integrity test runs and passes

        # The installation directory: the editing keys, then one that cannot be made.
        s = t.wait_editing(17, 12, 56, "", at=0)
        check_standard_page(self, s, "SOFTWARE INSTALLATION")
        check_status(self, s, [("INSTALLATION: F10", True), ("-Continue, ", False),
                               ("ESC", True), ("-Cancel", False)])
        check_run(self, s, 6, 5, "Vantrell will be installed in the specified directory.", NORMAL)
        check_box(self, s, 15, 10, 3, 58, "DIRECTORY TO INSTALL VANTRELL")
        self.assertEqual(s.text(21, 1, 78).strip(), "")
        steps = [   # keys, then text typed, and the field and cursor position after them
            ([], "c:\\no\\such", "c:\\no\\such", 10),
            (["Home"], "C", "C:\\no\\such", 1),
            (["End"], "x", "C:\\no\\suchx", 11),
            (["Left", "Left", "IC"], "AB", "C:\\no\\sucABhx", 11),
            (["Right"], "Q", "C:\\no\\sucABhQ", 13),   # Right has ended insert mode
            (["Left", "Left", "BSpace"], "", "C:\\no\\sucA hQ", 10),
            (["DC"], "", "C:\\no\\sucAhQ", 10),
        ]
        for keys, text, shown, at in steps:
            if keys:
                t.keys(*keys)
            if text:
                t.type(text)
            t.wait_editing(17, 12, 56, shown, at=at)
        # Keys that end an editing pass but not the page: upper case, edited again.
        for key in ("Enter", "Up", "Down", "PPage", "NPage", "F1", "F9"):
            t.keys("End")
            t.wait_editing(17, 12, 56, None, at=12)
            t.keys(key)
            s = t.wait_editing(17, 12, 56, "C:\\NO\\SUCAHQ", at=0)
            self.assertEqual(s.text(21, 1, 78).strip(), "", key)
        t.keys("F10")
        message = 'ERROR: "C:\\NO\\SUCAHQ" cannot be created'.ljust(72)
        s = t.wait_text(21, 5, message)
        check_run(self, s, 21, 5, message, HIGHLIGHT)
        t.wait_editing(17, 12, 56, "C:\\NO\\SUCAHQ", at=0)
        self.assertFalse(os.path.exists(d.path("NO")))
        t.type("C:\\vt\\")
        t.keys(*["DC"] * 6)
        t.wait_editing(17, 12, 56, "C:\\vt\\", at=6)
        t.keys("F10")

        # The progress page as the finish leaves it, and the start command after the exit.
        self.assertEqual(t.exit_code(), 0)
        s = t.wait(lambda s: "Vantrell 1.70 (sample) is running in C:\\VT" in s.line(22),
                   "the product started in the installation directory")
        check_status(self, s, [("INSTALLATION: ", True), ("Please wait!", False)])
        check_run(self, s, 0, 72, "Vantrell", 0x07)
        self.assertEqual(s.line(1), " " * 68 + "1.70/Install")   # no node-list note
        check_run(self, s, 2, 0, "┌SOFTWARE INSTALLATION" + "─" * 57 + "┐", NORMAL)
        check_run(self, s, 5, 1, "    The software is being installed." + " " * 42, NORMAL)
        check_box(self, s, 12, 10, 4, 59, "INSTALLATION PROGRESS")
        check_run(self, s, 14, 12, SCALE, NORMAL)
        check_run(self, s, 15, 12, GAUGE, FIELD)
        # Rows 19 to 22 are gone: the bottom border moved up under the box.
        check_run(self, s, 18, 0, "│" + " " * 78 + "│", NORMAL)
        check_run(self, s, 19, 0, "└" + "─" * 78 + "┘", NORMAL)
        check_run(self, s, 20, 0, " " * 80, BRIGHT)
        self.assertEqual(s.line(21), "")
        with open(t.file("dump"), encoding="utf-8") as f:
            dump = f.read().split("\n")
        self.assertEqual(dump[20:25], [" " * 80] * 5)
        self.assertEqual(dump[50], "cursor 22 0 hidden")
        self.assertEqual(dump[51], "keys 5600 5400 0D00")   # V, T, Enter
        self.assertTrue(os.path.isfile(d.path("VT", "VT.EXE")))
        t.check_terminal_usable()

    def test_escape_on_the_terms_page_cancels_and_every_welcome_looks_the_same(self):
        d = Drive(self)
        t = Session(self, d)
        fills = []
        for run in range(2):
            if run:
                t.command("clear; ./VE170DO.EXE; echo $? > %s" % t.file("exit-code"))
            else:
                t.start()
            s = t.wait_text(24, 18, "Press any key to begin installation procedure")
            fills.append(check_welcome(self, s))
            t.keys("Down")   # an extended key ends it too
            t.wait_editing(21, 62, 5, "", at=0)
            t.type("AGREE")
            t.wait_editing(21, 62, 5, "AGREE")
            t.keys("Escape")   # cancels even with the word typed
            self.assertEqual(t.exit_code(), 0)
            s = t.wait_text(0, 0, "Vantrell installation cancelled.")
            check_run(self, s, 0, 0, "Vantrell installation cancelled.", BRIGHT)
            self.assertEqual(s.text(0, 32, 48).strip(), "")
            os.remove(t.file("exit-code"))
        self.assertEqual(fills[0], fills[1])
        self.assertFalse(os.path.exists(d.path("DOWNLOAD", "VANTREL.INS")))
        t.check_terminal_usable()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
