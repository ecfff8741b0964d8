"""What the shell gets back after a cancel and after an installation, read
from tmux with capture-pane -e. By default the pages are on the alternate
screen: the terminal's own screen comes back with the user's earlier lines,
the installer's console lines below them and every cell in the terminal's
default colours. With VANTRELL_KEEP_PAGE=1 the last page stays, as on DOS,
and the rows below its last line are in the terminal's default colours."""
import os
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2elib import Drive, Session  # noqa: E402

CANCEL = "Vantrell installation cancelled."


def default_colours(screen, rows):
    return [(r, c, screen.cell(r, c)) for r in rows for c in range(80) if screen.cell(r, c).coloured]


class HandBack(unittest.TestCase):
    def run_to_the_end(self, env, install):
        d = Drive(self)
        t = Session(self, d, env=env)
        t.command("clear; echo before the installer")
        t.wait_text(0, 0, "before the installer")
        t.command("./VE170DO.EXE; echo EXIT=$?")
        t.wait_text(24, 18, "Press any key to begin installation procedure")
        t.keys("x")
        t.wait_editing(21, 62, 5, "", at=0)
        if install:
            t.type("AGREE")
            t.keys("Enter")
            t.wait_editing(17, 12, 56, "C:\\DOWNLOAD", at=0)
            t.keys("F10")
            t.wait_editing(17, 12, 56, at=0)
            t.keys(*["DC"] * 56)
            t.type("C:\\VT")
            t.keys("F10")
        else:
            t.keys("Escape")
        s = t.wait(lambda s: "EXIT=0" in s.all_text(), "the shell after the installer", seconds=60)
        return t, s

    def test_the_terminals_own_screen_comes_back(self):
        for install in (False, True):
            with self.subTest(install=install):
                t, s = self.run_to_the_end({"VANTRELL_KEEP_PAGE": ""}, install)
                self.assertEqual(t.tmux("display", "-p", "-t", "t", "#{alternate_on}").strip(), "0")
                self.assertEqual(s.line(0), "before the installer")
                self.assertTrue(s.line(1).endswith("./VE170DO.EXE; echo EXIT=$?"), s.line(1))
                rows = [s.line(r) for r in range(25)]
                end = rows.index("EXIT=0")
                if install:   # the start command ran VT in C:\VT before the shell went on
                    self.assertIn("VT", "".join(rows[2:end]))
                else:
                    self.assertEqual(rows[2:end], [CANCEL])
                self.assertEqual(default_colours(s, range(25)), [])

    def test_the_last_page_stays_on_request(self):
        for install in (False, True):
            with self.subTest(install=install):
                t, s = self.run_to_the_end({"VANTRELL_KEEP_PAGE": "1"}, install)
                rows = [s.line(r) for r in range(25)]
                end = rows.index("EXIT=0")
                if not install:
                    self.assertEqual((rows[0], end), (CANCEL, 1))
                    self.assertEqual(s.attrs(0, 0, len(CANCEL)), [0x0F] * len(CANCEL))
                self.assertEqual(default_colours(s, range(end, 25)), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
