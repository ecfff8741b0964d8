"""The page on a real terminal: tmux runs vt_paint in a shell, capture-pane
reads the glyphs and colours back, and the shell's terminal modes must be the
same afterwards, after a normal end, after SIGTERM and while stopped. On a bare
pty: keys typed before a fatal signal are discarded, and a terminal that is not
the controlling one still gives keys but shows nothing."""
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from drainedpty import DrainedPty  # noqa: E402
from tmuxserver import TmuxServer  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
PAINT = os.path.join(BUILD, "tests", "vt_paint")

# PC colour number -> ANSI colour number (red and blue swap).
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
CONTROL_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def ansi(pc):
    return ANSI[pc & 7] + (8 if pc & 8 else 0)


def cp437(b):
    if b < 32:
        return CONTROL_GLYPHS[b]
    return "⌂" if b == 127 else bytes([b]).decode("cp437")


class Cell:
    def __init__(self, ch, fg, bg, flags):
        self.ch, self.fg, self.bg, self.flags = ch, fg, bg, flags

    def __repr__(self):
        return "%r fg=%s bg=%s %s" % (self.ch, self.fg, self.bg, sorted(self.flags))


def parse(captured):
    """capture-pane -e output as rows of cells (fg/bg None means the default)."""
    rows, fg, bg, flags = [], None, None, set()
    for line in captured.split("\n"):
        cells = []
        for m in re.finditer(r"\x1b\[([0-9;]*)m|(.)", line):
            if m.group(2) is not None:
                cells.append(Cell(m.group(2), fg, bg, set(flags)))
                continue
            codes = [int(c) if c else 0 for c in m.group(1).split(";")]
            while codes:
                c = codes.pop(0)
                if c == 0:
                    fg, bg, flags = None, None, set()
                elif c in (1, 4, 5, 7):
                    flags.add(c)
                elif c in (22, 24, 25, 27):
                    flags.discard(c - 20 if c != 22 else 1)
                elif 30 <= c <= 37 or 90 <= c <= 97:
                    fg = c - 30 if c < 90 else c - 90 + 8
                elif 40 <= c <= 47 or 100 <= c <= 107:
                    bg = c - 40 if c < 100 else c - 100 + 8
                elif c == 39:
                    fg = None
                elif c == 49:
                    bg = None
                elif c in (38, 48):
                    value = ("rgb", codes[1:4]) if codes[0] == 2 else ("256", codes[1])
                    codes = codes[4:] if codes[0] == 2 else codes[2:]
                    if c == 38:
                        fg = value
                    else:
                        bg = value
        rows.append(cells)
    return rows


class Tmux:
    def __init__(self, test, width, height, env=None):
        self.work = tempfile.mkdtemp(prefix="tmux-", dir=BUILD)
        test.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.server = TmuxServer(test, "terminal", width, height, self.work,
                                 dict(env or {}, PS1="$ "))
        self.tmux = self.server.tmux
        self.run("stty -g > before")

    def run(self, command):
        self.tmux("send-keys", "-t", "t", "-l", command)
        self.tmux("send-keys", "-t", "t", "Enter")

    def paint(self):
        self.run("clear; %s pid; echo EXIT=$?" % PAINT)
        self.wait_for(lambda: "Terminal check" in self.text(), "the page")

    def keys(self, *names):
        self.tmux("send-keys", "-t", "t", *names)

    def text(self):
        return self.tmux("capture-pane", "-p", "-t", "t")

    def cells(self):
        return parse(self.tmux("capture-pane", "-p", "-e", "-t", "t"))

    def cursor(self):
        x, y, flag = self.tmux("display", "-p", "-t", "t",
                               "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x), int(y), flag == "1"

    def wait_for(self, ready, what, seconds=10):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if ready():
                return
            time.sleep(0.05)
        raise AssertionError("no %s on the terminal:\n%s" % (what, self.text()))

    def line(self, row):
        lines = self.text().split("\n")
        return lines[row] if row < len(lines) else ""

    def read(self, name):
        with open(os.path.join(self.work, name)) as f:
            return f.read()

    def modes_restored(self):
        self.run("stty -g > after")
        self.wait_for(lambda: os.path.exists(os.path.join(self.work, "after")) and
                      os.path.getsize(os.path.join(self.work, "after")) > 0, "stty output")
        return self.read("after") == self.read("before")

    def pid(self):
        with open(os.path.join(self.work, "pid")) as f:
            return int(f.read())


class Terminal(unittest.TestCase):
    def test_page_glyphs_colours_keys_and_a_usable_terminal_afterwards(self):
        t = Tmux(self, 90, 30)
        t.paint()
        rows = t.cells()
        title = rows[0]
        self.assertEqual("".join(c.ch for c in title[:14]), "Terminal check")
        self.assertEqual((title[0].fg, title[0].bg), (ansi(15), ansi(1)))
        for pc in range(16):
            self.assertEqual((rows[5][pc].fg, rows[5][pc].bg), (ansi(pc), 0), pc)
            # Background 8-15 carry the blink bit: the colour stays, nothing blinks.
            self.assertEqual(rows[6][pc].bg, ANSI[pc & 7], pc)
            self.assertNotIn(5, rows[6][pc].flags)
        self.assertEqual(t.line(2)[:9], "┌──┐ ╒══╕")
        self.assertEqual(t.line(3)[:9], "└──┘ ╘══╛")
        for r in range(4):
            expected = "".join(cp437(b) for b in range(r * 64, r * 64 + 64))
            self.assertEqual(t.line(8 + r).ljust(64)[:64], expected, "glyph row %d" % r)
        blink = rows[13][0]
        self.assertEqual((blink.fg, blink.bg), (ansi(14), ansi(1)))
        self.assertNotIn(5, blink.flags)
        self.assertEqual(t.cursor(), (10, 20, True))

        for keys, shown in [(["F10"], "key   0  68"), (["Escape"], "key  27   0"),
                            (["Up"], "key   0  72"), (["Home"], "key   0  71"),
                            (["BSpace"], "key   8   0"), (["-l", "─"], "key 196   0"),
                            (["-l", "é"], "key 130   0"), (["C-c"], "key   3   0"),
                            # Alt+0 and Esc 0 typed together: F10 where the terminal keeps it.
                            (["M-0"], "key   0  68"), (["-H", "1b", "31"], "key   0  59")]:
            t.keys(*keys)
            t.wait_for(lambda: t.line(22).startswith(shown), shown)

        # A child gets the shell's modes and the page comes back after it.
        t.keys("s")
        t.wait_for(lambda: "back from the child" in t.line(22), "the page after the child")
        self.assertNotIn("child output", t.text())
        self.assertEqual(t.line(2)[:9], "┌──┐ ╒══╕")
        self.assertEqual(t.read("child-modes"), t.read("before"))

        t.keys("q")
        t.wait_for(lambda: "EXIT=0" in t.text(), "exit status")
        self.assertEqual(t.line(0)[:14], "Terminal check")   # the final screen stays
        self.assertTrue(t.line(21).startswith("EXIT=0"))     # the shell goes on at the cursor
        self.assertTrue(t.cursor()[2])
        self.assertTrue(t.modes_restored())

    def test_busy_program_keeps_showing_progress_and_sigterm_restores(self):
        t = Tmux(self, 80, 30)   # room below the page for the message
        t.paint()
        t.keys("b")
        t.wait_for(lambda: t.line(23).startswith("busy"), "busy counter")
        first = t.line(23)
        t.wait_for(lambda: t.line(23) != first, "a changing counter")
        os.kill(t.pid(), signal.SIGTERM)
        t.wait_for(lambda: "EXIT=143" in t.text(), "exit status of SIGTERM")
        self.assertIn("Installation interrupted.", t.text())
        self.assertEqual(t.line(0)[:14], "Terminal check")
        self.assertTrue(t.cursor()[2])
        self.assertTrue(t.modes_restored())

    def test_stop_gives_the_terminal_back_and_continue_takes_it_again(self):
        t = Tmux(self, 80, 25)
        t.paint()
        os.kill(t.pid(), signal.SIGTSTP)
        t.wait_for(lambda: "Stopped" in t.text(), "the shell's note of the stop")
        self.assertTrue(t.cursor()[2])
        self.assertTrue(t.modes_restored())
        t.run("fg; echo FG=$?")
        t.wait_for(lambda: t.line(0).startswith("Terminal check") and
                   t.line(2)[:9] == "┌──┐ ╒══╕" and "Stopped" not in t.text(),
                   "the page repainted")
        self.assertEqual(t.cursor(), (10, 20, True))
        # Raw again: the keys are decoded, not echoed; Ctrl+Z is just a key.
        for keys, shown in [(["F10"], "key   0  68"), (["C-z"], "key  26   0")]:
            t.keys(*keys)
            t.wait_for(lambda: t.line(22).startswith(shown), shown)
        t.keys("q")
        t.wait_for(lambda: "FG=0" in t.text(), "the exit status")
        self.assertTrue(t.modes_restored())

    def test_small_window_gets_a_notice_until_it_is_enlarged(self):
        t = Tmux(self, 80, 24)
        t.run("clear; %s; echo EXIT=$?" % PAINT)
        t.wait_for(lambda: "at least 80x25" in t.text(), "the notice")
        self.assertIn("It is now 80x24.", t.text())
        self.assertNotIn("Terminal check", t.text())
        t.tmux("resize-window", "-t", "t", "-x", "80", "-y", "25")
        t.wait_for(lambda: t.line(0).startswith("Terminal check"), "the page after the resize")
        self.assertNotIn("at least 80x25", t.text())
        self.assertEqual(t.line(2)[:4], "┌──┐")
        t.keys("q")
        t.wait_for(lambda: "EXIT=0" in t.text(), "exit status")
        self.assertTrue(t.modes_restored())
        # Keys from a pipe are not held back by the notice.
        t.tmux("resize-window", "-t", "t", "-x", "80", "-y", "24")
        t.run("clear; printf q | %s; echo PIPED=$?" % PAINT)
        t.wait_for(lambda: "PIPED=0" in t.text(), "the piped key's exit")

    def test_monochrome_uses_no_colours(self):
        t = Tmux(self, 80, 25, env={"NO_COLOR": "1"})
        t.paint()
        rows = t.cells()
        for row in rows[:25]:
            for c in row:
                self.assertEqual((c.fg, c.bg), (None, None), c)
        self.assertIn(1, rows[0][0].flags)          # 1Fh: bright
        self.assertEqual(rows[5][0].ch, " ")        # 00h: invisible
        self.assertIn(4, rows[5][1].flags)          # 01h: underlined
        self.assertIn(7, rows[13][6].flags)         # 70h: reverse
        t.keys("q")
        t.wait_for(lambda: "EXIT=0" in t.text(), "exit status")


class Signals(unittest.TestCase):
    def test_keys_typed_before_a_fatal_signal_do_not_reach_the_shell(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                term = DrainedPty(self)
                before = termios.tcgetattr(term.slave)
                p = subprocess.Popen([PAINT], stdin=term.slave, stdout=term.slave,
                                     stderr=subprocess.PIPE)
                self.addCleanup(p.kill)
                term.wait_for(b"Terminal check", "page")
                os.write(term.master, b"b")
                term.wait_for(b"busy ", "busy counter")
                # More than the busy program's key ring and decoder take.
                os.write(term.master, b"LEFTOVER" * 25)
                p.send_signal(sig)
                _, err = p.communicate(timeout=30)
                self.assertEqual(p.returncode, -sig)
                self.assertEqual(err, b"Installation interrupted.\n")
                self.assertEqual(termios.tcgetattr(term.slave), before)
                self.assertEqual(term.pending_input(), b"")


class CursorShape(unittest.TestCase):
    """The BIOS cursor's underline is sent as DECSCUSR 3 (a blinking underline,
    as the adapter's cursor blinks); the terminal's own shape (0) comes back
    whenever the terminal is handed back: at exit, on a fatal signal, on a stop."""
    UNDERLINE, OWN = b"\x1b[3 q", b"\x1b[0 q"

    def start(self):
        term = DrainedPty(self)
        p = subprocess.Popen([PAINT], stdin=term.slave, stdout=term.slave,
                             stderr=subprocess.PIPE)
        self.addCleanup(p.kill)
        term.wait_for(b"Terminal check", "page")
        term.wait_for(self.UNDERLINE, "the underline shape")
        self.assertLess(term.output.index(self.UNDERLINE), term.output.index(b"\x1b[?25h"))
        return term, p

    def after(self, term, mark):
        return bytes(term.output[mark:])

    def test_underline_while_shown_and_the_own_shape_after(self):
        for ending in ("exit", "SIGTERM", "SIGUSR1", "stop"):
            with self.subTest(ending=ending):
                term, p = self.start()
                mark = len(term.output)
                if ending == "exit":
                    term.type("q")
                elif ending == "stop":
                    p.send_signal(signal.SIGTSTP)
                    term.wait_for(self.OWN, "the own shape on the stop")
                    mark = len(term.output)
                    p.send_signal(signal.SIGCONT)
                    end = time.monotonic() + 10
                    while self.UNDERLINE not in self.after(term, mark):
                        self.assertLess(time.monotonic(), end, "no underline after the stop")
                        time.sleep(0.02)
                    mark = len(term.output)
                    term.type("q")
                else:
                    p.send_signal(getattr(signal, ending))
                p.communicate(timeout=30)
                term.stop = True
                term.reader.join()
                tail = self.after(term, mark)
                self.assertIn(self.OWN, tail)
                self.assertNotIn(self.UNDERLINE, tail[tail.index(self.OWN):])


class NoControllingTerminal(unittest.TestCase):
    def test_keys_from_a_terminal_without_one_to_show_the_page_on(self):
        # Standard output is a pipe and the session has no controlling
        # terminal: nothing is drawn, the keys still come from the terminal.
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "VANTRELL_MONO")}
        p = subprocess.Popen([PAINT], stdin=slave, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, start_new_session=True, env=env)
        self.addCleanup(p.kill)
        os.close(slave)
        end = time.monotonic() + 10
        while termios.tcgetattr(master)[3] & termios.ICANON:   # until it reads keys raw
            self.assertLess(time.monotonic(), end, "the terminal never went raw")
            time.sleep(0.02)
        os.write(master, b"q")
        out, err = p.communicate(timeout=30)
        self.assertEqual((p.returncode, out, err), (0, b"Painting a test page\n", b""))
        try:
            shown = os.read(master, 4096)
        except OSError:   # EIO: nothing was left to read when the program went
            shown = b""
        self.assertEqual(shown, b"")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
