"""The packed sample release in a real terminal: tmux runs it in a shell on a
demo DOS drive, keys go in with send-keys, and capture-pane -e reads each
page back as cells with their colours."""
import fcntl
import os
import re
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pipe"))
import runlib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from tmuxserver import TmuxServer  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SAMPLE = os.path.join(BUILD, "sample")
RELEASE = os.path.join(SAMPLE, "VE170DO.EXE")
ARCHIVE = os.path.join(SAMPLE, "VE170DO.ZIP")
VTCMD = os.path.join(BUILD, "tools", "vtcmd")

# PC colour number <-> ANSI colour number: red and blue swap, the rest stay.
PC_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

# The progress box: its gauge with five marks, the scale above it.
GAUGE = "■" + ("∙" * 13 + "■") * 4
SCALE = "0%           25%           50%           75%         100%"

# PC text attributes the pages use.
NORMAL, HIGHLIGHT, FIELD = 0x03, 0x0E, 0x70   # ColourNormal, ColourHighlight, ColourField
GREY, BRIGHT = 0x07, 0x0F
LOGO = 0x71

SGR = re.compile(r"\x1b\[([0-9;:]*)m")
FLAG_ON = {1: "bold", 2: "dim", 3: "italic", 4: "underline", 5: "blink", 7: "reverse",
           8: "hidden", 9: "strike"}
FLAG_OFF = {22: ("bold", "dim"), 23: ("italic",), 24: ("underline",), 25: ("blink",),
            27: ("reverse",), 28: ("hidden",), 29: ("strike",)}


class Cell:
    __slots__ = ("ch", "fg", "bg", "flags")

    def __init__(self, ch, fg, bg, flags):
        self.ch, self.fg, self.bg, self.flags = ch, fg, bg, flags

    @property
    def attr(self):
        """The PC attribute this cell shows, or None without explicit 16 colours."""
        if not isinstance(self.fg, int) or not isinstance(self.bg, int) or self.flags:
            return None
        fg = PC_ANSI[self.fg & 7] | (self.fg & 8)
        bg = PC_ANSI[self.bg & 7] | (self.bg & 8)
        return bg << 4 | fg

    @property
    def coloured(self):
        return self.fg is not None or self.bg is not None

    def __repr__(self):
        return "%r fg=%s bg=%s %s" % (self.ch, self.fg, self.bg, sorted(self.flags))


def parse(captured):
    """capture-pane -p -e -N output as rows of cells. tmux carries the
    rendition over line ends and writes its own SGR forms."""
    rows, fg, bg, flags = [], None, None, set()
    for line in captured.split("\n"):
        cells, pos = [], 0
        for m in SGR.finditer(line):
            for ch in line[pos:m.start()]:
                cells.append(Cell(ch, fg, bg, frozenset(flags)))
            pos = m.end()
            codes = [int(c.split(":")[0]) if c else 0 for c in m.group(1).split(";")]
            while codes:
                c = codes.pop(0)
                if c == 0:
                    fg, bg, flags = None, None, set()
                elif c in FLAG_ON:
                    flags.add(FLAG_ON[c])
                elif c in FLAG_OFF:
                    flags.difference_update(FLAG_OFF[c])
                elif 30 <= c <= 37:
                    fg = c - 30
                elif 90 <= c <= 97:
                    fg = c - 90 + 8
                elif 40 <= c <= 47:
                    bg = c - 40
                elif 100 <= c <= 107:
                    bg = c - 100 + 8
                elif c == 39:
                    fg = None
                elif c == 49:
                    bg = None
                elif c in (38, 48) and codes:
                    kind = codes.pop(0)
                    n = 3 if kind == 2 else 1
                    value = (kind, tuple(codes[:n]))
                    del codes[:n]
                    if kind == 5 and value[1] and value[1][0] < 16:
                        value = value[1][0]   # the 16 colours in 256-colour form
                    if c == 38:
                        fg = value
                    else:
                        bg = value
        for ch in line[pos:]:
            cells.append(Cell(ch, fg, bg, frozenset(flags)))
        rows.append(cells)
    return rows


class Screen:
    def __init__(self, captured, cursor):
        self.raw = (captured, cursor)
        self.cells = parse(captured)
        while len(self.cells) < 25:
            self.cells.append([])
        self.cursor = cursor   # (row, column, visible)

    def cell(self, row, col):
        line = self.cells[row]
        return line[col] if col < len(line) else Cell(" ", None, None, frozenset())

    def text(self, row, col=0, n=80):
        return "".join(self.cell(row, c).ch for c in range(col, col + n))

    def line(self, row):
        return self.text(row).rstrip()

    def attrs(self, row, col, n):
        return [self.cell(row, c).attr for c in range(col, col + n)]

    def all_text(self):
        return "\n".join(self.line(r) for r in range(len(self.cells)))

    def __str__(self):
        return self.all_text()


def still(a, b, moving):
    """Two captures that show the same, the moving rows aside."""
    rows_a, rows_b = a.raw[0].split("\n"), b.raw[0].split("\n")
    return a.cursor == b.cursor and len(rows_a) == len(rows_b) and all(
        x == y for r, (x, y) in enumerate(zip(rows_a, rows_b)) if r not in moving)


class Drive(runlib.Drive):
    """A DOS drive C: in a folder under the build tree, the release and its
    archive in C:\\DOWNLOAD, the host's command interpreter as COMMAND.COM."""

    def write(self, name, data):
        with open(self.path(*name.split("\\")), "wb") as f:
            f.write(data)


class Session:
    """A tmux server of its own with one 80x25 pane running sh in C:\\DOWNLOAD."""

    def __init__(self, test, drive, width=80, height=25, env=None):
        self.test, self.drive = test, drive
        self.server = TmuxServer(test, "e2e", width, height, drive.download,
                                 dict({"VANTRELL_DRIVES": "C=" + drive.c,
                                       "COMSPEC": "C:\\COMMAND.COM"}, **(env or {})))
        self.tmux = self.server.tmux
        self.tty = self.tmux("display", "-p", "-t", "t", "#{pane_tty}").strip()

    # Input.
    def keys(self, *names):
        """Named keys (F10, Escape, Home, BSpace, DC, IC, Up, NPage, ...)."""
        self.tmux("send-keys", "-t", "t", *names)

    def type(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def command(self, line):
        self.type(line)
        self.keys("Enter")

    def start(self):
        """Records the shell's terminal modes, then starts the installer."""
        self.command("stty -g > %s; clear" % self.file("modes-before"))
        self.wait_file("modes-before")
        self.command("./VE170DO.EXE; echo $? > %s" % self.file("exit-code"))

    def exit_code(self):
        return int(self.wait_file("exit-code"))

    def unread(self):
        """Bytes typed so far that the program has not read (raw mode)."""
        fd = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            buf = bytearray(4)
            fcntl.ioctl(fd, termios.FIONREAD, buf)
            return int.from_bytes(buf, sys.byteorder)
        finally:
            os.close(fd)

    def consumed(self, seconds=20):
        """Waits until the program has read everything typed so far."""
        self.wait_unread(0, seconds)

    def wait_unread(self, count, seconds=20):
        """Waits until exactly count typed bytes wait in the terminal."""
        end = time.monotonic() + seconds
        while self.unread() != count:
            if time.monotonic() > end:
                raise AssertionError("%d bytes wait in the terminal, not %d"
                                     % (self.unread(), count))
            time.sleep(0.02)

    # Output.
    def screen(self):
        captured = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "t")
        x, y, flag = self.tmux("display", "-p", "-t", "t",
                               "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return Screen(captured, (int(y), int(x), flag == "1"))

    def wait(self, ready, what, seconds=20, moving=()):
        """Polls the pane until ready(screen) holds on two captures in a row
        that are the same, so that no frame is caught half drawn. The rows in
        moving (a gauge that keeps filling) are left out of that comparison."""
        end = time.monotonic() + seconds
        last = None
        while True:
            s = self.screen()
            ok = ready(s)
            if ok and last is not None and still(last, s, moving):
                return s
            if time.monotonic() > end:
                raise AssertionError("no %s on the terminal:\n%s" % (what, s))
            if not ok:
                time.sleep(0.02)
            last = s if ok else None

    def wait_text(self, row, col, text, seconds=20):
        return self.wait(lambda s: s.text(row, col, len(text)) == text,
                         "%r at row %d, column %d" % (text, row, col), seconds)

    def wait_editing(self, row, col, width, text=None, at=None):
        """The field is in the editor (its cells reversed, the cursor shown in
        it, at field position `at` when given), showing `text` when given."""
        def ready(s):
            return (all(a == FIELD for a in s.attrs(row, col, width)) and s.cursor[2]
                    and s.cursor[0] == row and col <= s.cursor[1] <= col + width
                    and (at is None or s.cursor[1] == col + at)
                    and (text is None or s.text(row, col, width) == text.ljust(width)))
        return self.wait(ready, "the field at row %d, column %d being edited%s%s"
                         % (row, col, "" if text is None else " with %r" % text,
                            "" if at is None else ", cursor at %d" % at))

    def through_terms(self, any_key, word, ending, location):
        """The welcome screen's key, the word on the terms page and the key that
        ends it; returns the location page once its field shows `location`."""
        self.wait_text(24, 18, "Press any key to begin installation procedure")
        self.keys(any_key)
        self.wait_editing(21, 62, 5, "", at=0)
        self.type(word)
        self.keys(ending)
        return self.wait_editing(17, 12, 56, location, at=0)

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "t", "-x", str(width), "-y", str(height))

    # The shell around the installer.
    def file(self, name):
        return os.path.join(self.drive.root, name)

    def record(self, name):
        """From now on every byte sent to the pane goes to a file as well (and no
        longer to the file of an earlier record)."""
        self.tmux("pipe-pane", "-t", "t")
        self.tmux("pipe-pane", "-o", "-t", "t", "cat >> '%s'" % self.file(name))

    def wait_recorded(self, name, wanted, seconds=20):
        path = self.file(name)
        end = time.monotonic() + seconds
        while True:
            if os.path.exists(path):
                with open(path, "rb") as f:
                    if wanted in f.read():
                        return
            if time.monotonic() > end:
                raise AssertionError("the terminal was never sent %r:\n%s" % (wanted, self.screen()))
            time.sleep(0.03)

    def wait_file(self, name, seconds=20):
        path = self.file(name)
        end = time.monotonic() + seconds
        while not (os.path.exists(path) and os.path.getsize(path) > 0):
            if time.monotonic() > end:
                raise AssertionError("the shell wrote no %s:\n%s" % (name, self.screen()))
            time.sleep(0.03)
        with open(path) as f:
            text = f.read()
        while not text.endswith("\n") and time.monotonic() < end:
            time.sleep(0.03)   # the shell is still writing it
            with open(path) as f:
                text = f.read()
        return text

    def check_terminal_usable(self):
        """After the exit the shell echoes what is typed and runs it; its
        modes are those it had before the installer ran."""
        t = self.test
        self.command("echo typed-$((6*7))")
        s = self.wait(lambda s: "typed-42" in [s.line(r) for r in range(25)],
                      "the echoed command and its output")
        t.assertIn("echo typed-$((6*7))", s.all_text())
        self.command("stty -a > %s; stty -g > %s" % (self.file("modes-all"),
                                                     self.file("modes-after")))
        after = self.wait_file("modes-after")
        t.assertEqual(after, self.wait_file("modes-before"))
        flags = self.wait_file("modes-all").split()
        for flag in ("icanon", "echo", "isig", "icrnl"):
            t.assertIn(flag, flags)
            t.assertNotIn("-" + flag, flags)


def check_run(test, s, row, col, text, attr):
    """Text at a position, every one of its cells in one PC attribute."""
    test.assertEqual(s.text(row, col, len(text)), text, "row %d, column %d" % (row, col))
    got = s.attrs(row, col, len(text))
    test.assertEqual(got, [attr] * len(text),
                     "attributes of %r at row %d, column %d" % (text, row, col))


def check_status(test, s, parts):
    """Row 0 from column 0: (text, highlighted) parts in yellow and cyan, then
    grey blanks to column 67."""
    col = 0
    for text, lit in parts:
        check_run(test, s, 0, col, text, HIGHLIGHT if lit else NORMAL)
        col += len(text)
    check_run(test, s, 0, col, " " * (68 - col), GREY)


def check_standard_page(test, s, title):
    """Name and version at the top right, the full-width frame with its title,
    an empty bottom row."""
    check_run(test, s, 0, 72, "Vantrell", GREY)
    check_run(test, s, 1, 68, "1.70/Install", GREY)
    check_run(test, s, 2, 0, "┌" + title + "─" * (78 - len(title)) + "┐", NORMAL)
    for row in range(3, 23):
        test.assertEqual((s.cell(row, 0).ch, s.cell(row, 79).ch), ("│", "│"), row)
        test.assertEqual((s.cell(row, 0).attr, s.cell(row, 79).attr), (NORMAL, NORMAL), row)
    check_run(test, s, 23, 0, "└" + "─" * 78 + "┘", NORMAL)
    test.assertEqual(s.line(24), "")


def check_box(test, s, row, col, inner_rows, inner_cols, title):
    """A thin frame in the normal colour with its title over the top edge."""
    top = "┌" + title + "─" * (inner_cols - len(title)) + "┐"
    check_run(test, s, row, col, top, NORMAL)
    for r in range(row + 1, row + inner_rows + 1):
        for c in (col, col + inner_cols + 1):
            test.assertEqual((s.cell(r, c).ch, s.cell(r, c).attr), ("│", NORMAL), (r, c))
    check_run(test, s, row + inner_rows + 1, col, "└" + "─" * inner_cols + "┘", NORMAL)


def changed_archive(folder, size=None):
    """A copy of the release archive that fails the integrity test. With a
    size, the copy is stretched with a hole to that size, its stamp moved to
    the new end, so the test takes long enough to watch its gauge."""
    with open(ARCHIVE, "rb") as f:
        data = bytearray(f.read())
    path = os.path.join(folder, "VE170DO.ZIP")
    with open(path, "wb") as f:
        if size is None:
            data[1000] ^= 0x55
            f.write(data)
        else:
            f.write(data[:-70])
            f.seek(size - 70)
            f.write(data[-70:])
    return path


FILL = "*INSTALLATION*"
# The grey window of the banner, and the parts of it written in the logo colour.
BANNER_ROWS, BANNER_COLS = range(3, 20), range(4, 75)
LOGO_RUNS = [(5, 10, 60)] + [(r, 10, 58) for r in range(6, 12)] + [(12, 20, 40), (13, 15, 50)]
TEXT_RUNS = [(10, 30, 21)]   # the scrambled line written over logo row 6


def banner_attr(row, col):
    if any(r == row and c <= col < c + n for r, c, n in TEXT_RUNS):
        return 0x70
    if any(r == row and c <= col < c + n for r, c, n in LOGO_RUNS):
        return LOGO
    return 0x70


def check_welcome(test, s):
    """The fill around the banner, the banner and the prompt bar; returns the
    fill's colours, one for each copy of the fill text that shows."""
    colours = {}
    for row in range(24):
        for col in range(80):
            if row in BANNER_ROWS and col in BANNER_COLS:
                continue
            i = row * 80 + col
            cell = s.cell(row, col)
            test.assertEqual(cell.ch, FILL[i % 14], (row, col))
            colours.setdefault(i // 14, set()).add(cell.attr)
    for copy, seen in colours.items():
        test.assertEqual(len(seen), 1, "copy %d of the fill in one colour" % copy)
        attr = next(iter(seen))
        test.assertEqual(attr >> 4, 0, "copy %d on black" % copy)
        test.assertNotIn(attr & 15, (0, 8), "copy %d" % copy)
    # Rows 0-23 hold copies 1 to 138 from the top-left corner, nothing scrolled;
    # the rest of copy 138 and copy 139 lie on row 24, under the bar.
    test.assertEqual(max(colours), 137)
    fill = [next(iter(colours[k])) for k in sorted(colours)]
    test.assertGreater(len(set(fill)), 3)

    check_run(test, s, 3, 4, " ╒" + "═" * 67 + "╕ ", 0x70)
    for row in range(4, 19):
        for col in (4, 5, 73, 74):
            test.assertEqual(s.cell(row, col).ch, "│" if col in (5, 73) else " ", (row, col))
    check_run(test, s, 19, 4, " ╘" + "═" * 67 + "╛ ", 0x70)
    for row in BANNER_ROWS:
        test.assertEqual(s.attrs(row, 4, 71), [banner_attr(row, c) for c in BANNER_COLS],
                         "banner row %d" % row)
    check_run(test, s, 24, 0, " " * 18 + "Press any key to begin installation procedure" +
              " " * 17, 0x70)
    test.assertFalse(s.cursor[2], "the cursor is hidden")
    return fill
