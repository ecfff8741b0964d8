"""The integrity test of a changed release archive in a real terminal: its
gauge, the WARNING page and the keys that page takes."""
import os
import sys
import unittest

sys.dont_write_bytecode = True   # nothing of the run lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2elib import (BRIGHT, FIELD, GAUGE, HIGHLIGHT, NORMAL, SCALE, Drive, Session,
                    changed_archive, check_box, check_run, check_standard_page, check_status)

WARNING_TEXT = [
    (7, "The release has FAILED the integrity test.  This means that it has"),
    (8, "been modified by someone and is not the original release that left"),
    (9, "the author's system.  This could indicate any number of things,"),
    (10, "including the possibility that a VIRUS has been introduced to this"),
    (11, "copy."),
]
ProgressRow = 15   # the gauge's cells, which keep filling while a capture is compared
QUESTION = "Do you wish to continue with the installation anyway?"


def to_the_test(t):
    """Welcome, the terms, then F10 on the location page as the StateFile-less
    run offers it (the start directory, which holds the archive)."""
    t.start()
    t.through_terms("Enter", "AGREE", "Enter", "C:\\DOWNLOAD")
    t.keys("F10")


def on_gauge_page(s):
    return s.text(0, 0, 28) == "INTEGRITY TEST: Please wait!"


def on_warning_page(s):
    return s.text(5, 5, 8) == "WARNING!" and s.text(0, 0, 20) == "RELEASE FILE CORRUPT"


class ChangedArchive(unittest.TestCase):
    def check_gauge_page(self, s):
        check_standard_page(self, s, "SOFTWARE INSTALLATION")
        check_status(self, s, [("INTEGRITY TEST: ", True), ("Please wait!", False)])
        check_run(self, s, 5, 5, "The release is now being tested for modifications.  "
                  "Vantrell should", NORMAL)
        check_run(self, s, 6, 5, "always be distributed in its original form.  "
                  "This test was designed", NORMAL)
        check_run(self, s, 7, 5, "to discourage modifications or additions to VE170DO.ZIP.",
                  NORMAL)
        check_box(self, s, 12, 10, 4, 59, "INTEGRITY TEST")
        for row in (13, 16):
            check_run(self, s, row, 11, " " * 59, NORMAL)
        check_run(self, s, 14, 11, " " + SCALE + " ", NORMAL)
        self.assertEqual(s.text(15, 12, 57), GAUGE)
        attrs = s.attrs(15, 12, 57)
        filled = attrs.count(FIELD)
        self.assertEqual(attrs, [FIELD] * filled + [HIGHLIGHT] * (57 - filled))
        self.assertFalse(s.cursor[2])
        return filled

    def check_warning_page(self, s):
        check_standard_page(self, s, "SOFTWARE INSTALLATION")
        check_status(self, s, [("RELEASE FILE CORRUPT: F10", True),
                               ("-Install anyway, ", False), ("ESC", True), ("-Cancel", False)])
        check_run(self, s, 5, 5, "WARNING!", HIGHLIGHT)
        for row, text in WARNING_TEXT:
            self.assertEqual(s.text(row, 5, len(text)), text)
            lit = {7: range(21, 27), 10: range(38, 43)}.get(row, range(0))
            self.assertEqual(s.attrs(row, 5, len(text)),
                             [HIGHLIGHT if c in lit else NORMAL
                              for c in range(5, 5 + len(text))], row)
        check_run(self, s, 16, 10, "┌" + "─" * 55 + "┐", NORMAL)
        check_run(self, s, 17, 10, "│ ", NORMAL)
        check_run(self, s, 17, 12, QUESTION, HIGHLIGHT)
        check_run(self, s, 17, 65, " │", NORMAL)
        check_run(self, s, 18, 10, "└" + "─" * 55 + "┘", NORMAL)
        for row in (6, 12, 13, 14, 15, 19, 20, 21, 22):
            self.assertEqual(s.text(row, 1, 78).strip(), "", row)
        self.assertFalse(s.cursor[2])

    def test_gauge_then_warning_where_only_f10_and_esc_count(self):
        d = Drive(self)
        # A long archive, so the gauge can be watched while it fills.
        changed_archive(d.download, size=640 << 20)
        t = Session(self, d)
        to_the_test(t)

        s = t.wait(lambda s: on_gauge_page(s) or on_warning_page(s),
                   "the integrity test page", moving=(ProgressRow,))
        self.assertFalse(on_warning_page(s), "the test ended before its page was seen")
        # Far from its end, so this key is typed ahead of the WARNING page, which drops it.
        self.assertLess(s.attrs(15, 12, 57).count(FIELD), 29)
        t.keys("F10")
        seen = []
        while not on_warning_page(s):
            seen.append(self.check_gauge_page(s))
            s = t.wait(lambda s: not on_gauge_page(s) or
                       s.attrs(15, 12, 57).count(FIELD) != seen[-1], "the gauge moving on",
                       moving=(ProgressRow,))
        self.assertEqual(seen, sorted(seen))
        self.assertTrue(any(0 < n < 57 for n in seen), seen)
        s = t.wait(on_warning_page, "the WARNING page")

        self.check_warning_page(s)
        t.keys("Enter", "x", "Down", "F1", "F9", "Home", "Space")
        t.consumed()
        s = t.screen()
        self.check_warning_page(s)   # the keys typed ahead and since changed nothing
        t.keys("F10")
        s = t.wait_editing(17, 12, 56, "", at=0)
        check_box(self, s, 15, 10, 3, 58, "DIRECTORY TO INSTALL VANTRELL")
        t.keys("Escape")
        self.assertEqual(t.exit_code(), 0)
        s = t.wait_text(0, 0, "Vantrell installation cancelled.")
        check_run(self, s, 0, 0, "Vantrell installation cancelled.", BRIGHT)
        self.assertEqual(s.text(0, 32, 48).strip(), "")
        self.assertFalse(os.path.exists(d.path("VT")))

    def test_escape_on_the_warning_page_cancels(self):
        d = Drive(self)
        changed_archive(d.download)   # one byte changed
        t = Session(self, d)
        to_the_test(t)
        s = t.wait(on_warning_page, "the WARNING page")
        self.check_warning_page(s)
        t.keys("Escape")
        self.assertEqual(t.exit_code(), 0)
        s = t.wait_text(0, 0, "Vantrell installation cancelled.")
        check_run(self, s, 0, 0, "Vantrell installation cancelled.", BRIGHT)
        t.check_terminal_usable()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
