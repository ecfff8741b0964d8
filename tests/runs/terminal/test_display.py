"""The terminal around the pages: a window that is too small (keys wait until
the page can be seen), resizes in the middle of a page, output redirected
away from the terminal, and the monochrome display."""
import os
import sys
import unittest

sys.dont_write_bytecode = True   # nothing of the run lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2elib import BANNER_ROWS, Drive, Session, check_standard_page, check_status, check_welcome

NOTICE = "Please enlarge this window to at least 80x25."
HOW_OUT = "Esc or Ctrl+C cancels the installation; other keys wait."


def tree(top):
    """Every file and folder under top, with the size of each file."""
    out = []
    for folder, dirs, files in os.walk(top):
        out += [(os.path.relpath(os.path.join(folder, n), top), None) for n in dirs]
        out += [(os.path.relpath(os.path.join(folder, n), top),
                 os.path.getsize(os.path.join(folder, n))) for n in files]
    return sorted(out)


class WindowSize(unittest.TestCase):
    def test_small_window_then_resizes_in_the_middle_of_a_page(self):
        d = Drive(self)
        t = Session(self, d, 80, 24)
        t.start()
        s = t.wait_text(0, 0, NOTICE)
        self.assertEqual(s.line(1), "It is now 80x24.")
        self.assertNotIn("INSTALLATION", s.all_text())
        t.resize(80, 25)
        s = t.wait_text(24, 18, "Press any key to begin installation procedure")
        check_welcome(self, s)
        self.assertNotIn(NOTICE, s.all_text())

        t.keys("Enter")
        t.wait_editing(21, 62, 5, "", at=0)
        t.type("agr")
        before = t.wait_editing(21, 62, 5, "agr", at=3)
        t.resize(80, 24)
        t.wait(lambda s: s.line(0) == NOTICE and s.line(1) == "It is now 80x24.",
               "the notice for the smaller window")
        t.resize(80, 25)
        s = t.wait_editing(21, 62, 5, "agr", at=3)
        check_standard_page(self, s, "SOFTWARE LICENSE AGREEMENT")
        check_status(self, s, [("AGREEMENT: ESC", True), ("-Cancel", False)])
        for row in range(25):
            self.assertEqual(s.text(row), before.text(row), row)
            self.assertEqual(s.attrs(row, 0, 80), before.attrs(row, 0, 80), row)

        # A larger window keeps the page at its top-left corner, nothing else in it.
        t.resize(100, 30)
        t.wait(lambda s: len(s.cells) >= 30, "the larger window")
        t.type("ee")
        s = t.wait_editing(21, 62, 5, "agree", at=5)
        for row in range(25):
            self.assertEqual(s.text(row, 0, 80), before.text(row).replace("agr  ", "agree"), row)
        for row in range(30):
            cols = 80 if row < 25 else 0
            self.assertEqual(s.text(row, cols, 100 - cols).strip(), "", row)
        t.keys("Enter")
        t.wait_editing(17, 12, 56, "C:\\DOWNLOAD", at=0)
        t.keys("Escape")
        t.wait_editing(17, 12, 56, "", at=0)
        t.keys("Escape")
        self.assertEqual(t.exit_code(), 0)
        t.wait_text(0, 0, "Vantrell installation cancelled.")
        t.check_terminal_usable()


    def test_keys_wait_unread_while_the_window_is_too_small(self):
        d = Drive(self)
        t = Session(self, d, 80, 24)
        t.start()
        t.wait_text(0, 0, NOTICE)
        self.check_held(t, "x", [])
        t.record("enlarged")
        t.resize(80, 25)
        # The welcome screen comes back first, then the held key ends it.
        t.wait_editing(21, 62, 5, "", at=0)
        t.wait_recorded("enlarged", b"Press any key to begin installation procedure")

        t.resize(80, 24)
        t.wait_text(0, 0, NOTICE)
        self.check_held(t, "AGREE", ["Enter"])
        t.record("enlarged-again")
        t.resize(80, 25)
        t.wait_editing(17, 12, 56, "C:\\DOWNLOAD", at=0)
        t.wait_recorded("enlarged-again", b"TERMS and CONDITIONS:")
        t.keys("Escape")
        t.wait_editing(17, 12, 56, "", at=0)
        t.keys("Escape")
        self.assertEqual(t.exit_code(), 0)

    def check_held(self, t, text, keys):
        """Typed under the notice, the keys are read (to see an Esc) but held,
        even after the program has woken for another resize."""
        t.type(text)
        if keys:
            t.keys(*keys)
        t.consumed()
        t.resize(80, 23)
        t.wait(lambda s: s.line(0) == NOTICE and s.line(1) == "It is now 80x23.",
               "the notice for 80x23")
        self.assertFalse(os.path.exists(t.file("exit-code")))

    def test_esc_or_ctrl_c_at_the_notice_cancels(self):
        for key in ("Escape", "C-c"):
            with self.subTest(key=key):
                d = Drive(self)
                before = tree(d.c)
                t = Session(self, d, 80, 24)
                t.start()
                s = t.wait_text(0, 0, NOTICE)
                self.assertEqual(s.line(2), HOW_OUT)
                t.type("x")   # held, as are F10 (Alt+0) and an arrow: none gets out
                t.keys("M-0", "Up")
                t.consumed()
                t.resize(80, 23)   # still running, still under the notice
                t.wait(lambda s: s.line(1) == "It is now 80x23.", "the notice for 80x23")
                self.assertFalse(os.path.exists(t.file("exit-code")))
                t.keys(key)
                self.assertEqual(t.exit_code(), 0)
                s = t.wait_text(3, 0, "Vantrell installation cancelled.")   # under the notice
                self.assertEqual(tree(d.c), before)
                t.check_terminal_usable()


class RedirectedOutput(unittest.TestCase):
    def test_pages_on_the_terminal_console_lines_to_standard_output(self):
        for how in ("> %s", "| tee %s"):
            with self.subTest(how=how):
                d = Drive(self)
                t = Session(self, d)
                out = t.file("out.txt")
                t.command("stty -g > %s; clear" % t.file("modes-before"))
                t.wait_file("modes-before")
                t.command("./VE170DO.EXE %s; echo $? > %s" % (how % out, t.file("exit-code")))
                s = t.wait_text(24, 18, "Press any key to begin installation procedure")
                check_welcome(self, s)
                t.keys("x")
                s = t.wait_editing(21, 62, 5, "", at=0)
                check_standard_page(self, s, "SOFTWARE LICENSE AGREEMENT")
                t.keys("Escape")
                self.assertEqual(t.exit_code(), 0)
                t.wait_text(0, 0, "Vantrell installation cancelled.")
                with open(out, "rb") as f:
                    self.assertEqual(f.read(), b"Vantrell installation cancelled.\n")
                t.check_terminal_usable()

    def test_a_fresh_install_names_the_start_command_it_cannot_run(self):
        d = Drive(self)
        t = Session(self, d)
        t.command("./VE170DO.EXE > %s; echo $? > %s" % (t.file("out.txt"), t.file("exit-code")))
        t.through_terms("x", "AGREE", "Enter", "C:\\DOWNLOAD")
        t.keys("Escape")
        t.wait_editing(17, 12, 56, "", at=0)
        t.type("C:\\VT")
        t.keys("F10")
        self.assertEqual(t.exit_code(), 0)
        t.wait(lambda s: 'Start command "VT" not run: standard output is not a terminal.'
               in s.all_text(), "the line about the start command")
        self.assertTrue(os.path.exists(os.path.join(d.c, "VT", "VT.EXE")))


class Monochrome(unittest.TestCase):
    def test_monochrome_display_uses_no_colours(self):
        for env in ({"NO_COLOR": "1"}, {"VANTRELL_MONO": "1"}):
            with self.subTest(env=env):
                self.run_monochrome(env)

    def check_colourless(self, s):
        for row in range(25):
            for col in range(80):
                self.assertFalse(s.cell(row, col).coloured, (row, col, s.cell(row, col)))

    def style(self, s, row, col, n):
        """normal, bright or reverse for each cell; anything else as its flags."""
        out = []
        for c in range(col, col + n):
            flags = s.cell(row, c).flags
            out.append({frozenset(): "normal", frozenset({"bold"}): "bright",
                        frozenset({"reverse"}): "reverse"}.get(flags, tuple(sorted(flags))))
        return out

    def wait_field(self, t, row, col, width, text=""):
        """A field being edited, shown in reverse, the cursor at its start."""
        return t.wait(lambda s: self.style(s, row, col, width) == ["reverse"] * width
                      and s.text(row, col, width) == text.ljust(width)
                      and s.cursor == (row, col, True), "the field at row %d" % row)

    def check_styled(self, s, row, col, text, style):
        self.assertEqual(s.text(row, col, len(text)), text, (row, col))
        self.assertEqual(self.style(s, row, col, len(text)), [style] * len(text), text)

    def run_monochrome(self, env):
        d = Drive(self)
        t = Session(self, d, env=env)
        t.start()
        s = t.wait_text(24, 18, "Press any key to begin installation procedure")
        self.check_colourless(s)
        for row in BANNER_ROWS:   # the whole banner window, logo included
            self.assertEqual(self.style(s, row, 4, 71), ["reverse"] * 71, row)
        self.assertEqual(self.style(s, 24, 0, 80), ["reverse"] * 80)

        t.keys("x")
        s = self.wait_field(t, 21, 62, 5)
        self.check_colourless(s)
        self.check_styled(s, 2, 0, "┌SOFTWARE LICENSE AGREEMENT─", "normal")
        self.check_styled(s, 23, 0, "└" + "─" * 78 + "┘", "normal")
        self.check_styled(s, 5, 2, "TERMS and CONDITIONS:", "bright")
        self.check_styled(s, 21, 2, 'Type "', "normal")
        self.check_styled(s, 21, 8, "AGREE", "bright")
        # The status line's own attributes: yellow shows bright, cyan and grey normal.
        self.check_styled(s, 0, 0, "AGREEMENT: ESC", "bright")
        self.check_styled(s, 0, 14, "-Cancel" + " " * 47, "normal")
        self.check_styled(s, 0, 72, "Vantrell", "normal")

        t.type("AGREE")
        t.keys("Enter")
        s = self.wait_field(t, 17, 12, 56, "C:\\DOWNLOAD")
        self.check_styled(s, 15, 11, "DIRECTORY CONTAINING RELEASE", "normal")
        t.type("C:\\NONE")
        t.keys(*["DC"] * 8)   # what is left of C:\DOWNLOAD
        t.keys("F10")
        s = t.wait_text(21, 5, 'ERROR: "C:\\NONE\\VE170DO.ZIP" not found!')
        self.check_colourless(s)
        self.check_styled(s, 21, 5, 'ERROR: "C:\\NONE\\VE170DO.ZIP" not found!'.ljust(72),
                          "bright")
        self.check_styled(s, 15, 10, "┌DIRECTORY", "normal")
        self.wait_field(t, 17, 12, 56, "C:\\NONE")
        t.keys("Escape")
        s = self.wait_field(t, 17, 12, 56, "")
        self.check_styled(s, 15, 11, "DIRECTORY TO INSTALL VANTRELL", "normal")
        t.keys("Escape")
        self.assertEqual(t.exit_code(), 0)
        s = t.wait_text(0, 0, "Vantrell installation cancelled.")
        self.check_colourless(s)
        self.check_styled(s, 0, 0, "Vantrell installation cancelled.", "bright")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
