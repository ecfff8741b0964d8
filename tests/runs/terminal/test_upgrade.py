"""An upgrade in a real terminal: the directories the StateFile offers, the
child programs under the page, and the closing line."""
import os
import shutil
import sys
import unittest

sys.dont_write_bytecode = True   # nothing of the run lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2elib import (BRIGHT, FIELD, GAUGE, HIGHLIGHT, NORMAL, SAMPLE, Drive, Session,
                    check_box, check_run, check_status)


class Upgrade(unittest.TestCase):
    def test_upgrade_ends_with_the_closing_line(self):
        d = Drive(self)
        os.makedirs(d.path("VT"))
        shutil.copy(os.path.join(SAMPLE, "files", "VT.EXE"), d.path("VT", "VT.EXE"))
        d.write("DOWNLOAD\\VANTREL.INS", b"C:\\DOWNLOAD\r\nC:\\VT\r\n")
        t = Session(self, d)
        t.start()
        # Any key that ends the field accepts the word.
        t.through_terms("F10", "Agree", "F10", "C:\\DOWNLOAD")
        t.keys("Escape")   # no test
        t.wait_editing(17, 12, 56, "C:\\VT", at=0)
        t.keys("F10")

        self.assertEqual(t.exit_code(), 0)
        s = t.wait_text(21, 0, "Upgrade to 1.70 is complete.")
        check_status(self, s, [("INSTALLATION: ", True), ("Please wait!", False)])
        check_run(self, s, 2, 0, "┌SOFTWARE INSTALLATION" + "─" * 57 + "┐", NORMAL)
        # The export line is gone under the upgrade line; no child's output shows.
        check_run(self, s, 5, 1, "    The software is being upgraded to version 1.70." +
                  " " * 27, NORMAL)
        for row in (3, 4, 6, 7, 8, 9, 10, 11):
            check_run(self, s, row, 1, " " * 78, NORMAL)
        check_box(self, s, 12, 10, 4, 59, "INSTALLATION PROGRESS")
        check_run(self, s, 15, 12, GAUGE, FIELD)
        check_run(self, s, 18, 0, "│" + " " * 78 + "│", NORMAL)
        check_run(self, s, 19, 0, "└" + "─" * 78 + "┘", NORMAL)
        check_run(self, s, 20, 0, " " * 80, BRIGHT)
        check_run(self, s, 21, 0, 'Upgrade to 1.70 is complete.  Type "', BRIGHT)
        check_run(self, s, 21, 36, "VT", HIGHLIGHT)
        check_run(self, s, 21, 38, '" to run Vantrell.', BRIGHT)
        self.assertEqual(s.line(21), 'Upgrade to 1.70 is complete.  Type "VT" to run Vantrell.')
        # The shell goes on from the next line; nothing was run for the user.
        self.assertEqual(s.cursor[0], 22)
        self.assertTrue(s.cursor[2])
        self.assertEqual([s.line(r) for r in (23, 24)], ["", ""])
        self.assertNotIn("is running in", s.all_text())
        self.assertTrue(os.path.isfile(d.path("VT", "VANTREL.AUT")))
        t.check_terminal_usable()

    def test_a_line_typed_while_a_child_runs_runs_after_the_upgrade(self):
        # COMSPEC records each command; the export waits until the line is typed.
        d = Drive(self)
        os.makedirs(d.path("VT"))
        shutil.copy(os.path.join(SAMPLE, "files", "VT.EXE"), d.path("VT", "VT.EXE"))
        d.write("DOWNLOAD\\VANTREL.INS", b"C:\\DOWNLOAD\r\nC:\\VT\r\n")
        log, go = os.path.join(d.root, "commands"), os.path.join(d.root, "go")
        d.write("COMMAND.COM", (
            "#!/bin/sh\n"
            "echo \"$*\" >> '%s'\n"
            "if [ \"$3\" = EXPORT ]; then\n"
            "  while [ ! -e '%s' ]; do sleep 0.02; done\n"
            "fi\n" % (log, go)).encode())
        os.chmod(d.path("COMMAND.COM"), 0o755)
        t = Session(self, d)
        t.start()
        t.through_terms("F10", "Agree", "F10", "C:\\DOWNLOAD")
        t.keys("Escape")
        t.wait_editing(17, 12, 56, "C:\\VT", at=0)
        t.keys("F10")
        t.wait_file("commands")
        t.type("HELLO THERE")
        t.keys("Enter")
        t.wait_unread(len("HELLO THERE") + 1)
        with open(go, "w"):
            pass
        self.assertEqual(t.exit_code(), 0)
        t.wait_text(21, 0, "Upgrade to 1.70 is complete.")
        with open(log) as f:
            commands = f.read().splitlines()
        self.assertEqual(commands[0], "/c VT EXPORT VANTREL.AUT >NUL")
        self.assertTrue(commands[1].startswith("/c PKZIP "), commands)
        self.assertEqual(commands[2:], ["/c HELLO THERE"])
        t.check_terminal_usable()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
