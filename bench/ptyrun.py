"""A scripted run of the installer on a pseudo-terminal of 80 x 25: every byte
it writes is counted, and a small terminal model keeps what the screen shows,
so the script can wait for each page and the reference can be worked out."""
import fcntl
import os
import pty
import select
import struct
import termios
import time

ROWS, COLUMNS = 25, 80


class Term:
    """Just the part of a VT100/xterm that the installer's output uses."""

    def __init__(self):
        self.cells = [[(" ", None)] * COLUMNS for _ in range(ROWS)]
        self.row = self.col = 0
        self.sgr = None
        self.pending = b""

    def text(self, row):
        return "".join(ch for ch, _ in self.cells[row])

    def screen(self):
        return [list(r) for r in self.cells]

    def _put(self, ch):
        if self.col >= COLUMNS:   # a wrap the installer never relies on
            self.col, self.row = 0, min(self.row + 1, ROWS - 1)
        self.cells[self.row][self.col] = (ch, self.sgr)
        self.col += 1

    def _csi(self, params, final):
        if params.startswith("?") or final == "q":
            return
        nums = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []
        if final == "H":
            r = nums[0] if nums and nums[0] else 1
            c = nums[1] if len(nums) > 1 and nums[1] else 1
            self.row, self.col = min(r, ROWS) - 1, min(c, COLUMNS) - 1
        elif final in "CD":
            step = nums[0] if nums and nums[0] else 1
            self.col = max(0, min(COLUMNS - 1, self.col + (step if final == "C" else -step)))
        elif final in "KX":   # erased cells as blanks in the current rendition
            end = COLUMNS if final == "K" else min(COLUMNS, self.col + (nums[0] if nums and nums[0] else 1))
            for c in range(self.col, end):
                self.cells[self.row][c] = (" ", self.sgr)
        elif final == "J" and nums[:1] == [2]:
            self.cells = [[(" ", self.sgr)] * COLUMNS for _ in range(ROWS)]
        elif final == "m":
            state = dict(self.sgr or ())
            for n in nums or [0]:
                if n == 0:
                    state = {}
                elif 30 <= n <= 37 or 90 <= n <= 97:
                    state["fg"] = n
                elif 40 <= n <= 47 or 100 <= n <= 107:
                    state["bg"] = n
                else:
                    state[n] = True
            self.sgr = tuple(sorted(state.items(), key=str))

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        i = 0
        while i < len(data):
            b = data[i]
            if b == 0x1B:
                if i + 1 >= len(data):
                    self.pending = data[i:]
                    return
                if data[i + 1] != ord("["):
                    i += 2
                    continue
                j = i + 2
                while j < len(data) and not 0x40 <= data[j] <= 0x7E:
                    j += 1
                if j >= len(data):
                    self.pending = data[i:]
                    return
                self._csi(data[i + 2:j].decode("latin-1"), chr(data[j]))
                i = j + 1
            elif b == 13:
                self.col, i = 0, i + 1
            elif b == 10:
                if self.row == ROWS - 1:
                    self.cells = self.cells[1:] + [[(" ", self.sgr)] * COLUMNS]
                else:
                    self.row += 1
                i += 1
            elif b < 0x20 or b == 0x7F:
                i += 1
            else:
                n = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                if i + n > len(data):
                    self.pending = data[i:]
                    return
                self._put(data[i:i + n].decode("utf-8", "replace"))
                i += n


def run(program, cwd, env, steps, quiet=0.15, timeout=30):
    """Runs program on a pty. steps: (text that must show on the screen, keys
    to type once it shows and the output has been quiet for a moment).
    Returns (bytes written, Term, shots, exit code); shots: (bytes so far,
    the screen) after each read of the output."""
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        os.chdir(cwd)
        os.execve(program, [program], env)
    term, total, snaps = Term(), 0, []
    pending = list(steps)
    last = time.monotonic()
    deadline = last + timeout
    while True:
        now = time.monotonic()
        if now > deadline:
            os.kill(pid, 9)
            raise RuntimeError("pty run timed out; screen:\n" + "\n".join(map(term.text, range(ROWS))))
        r, _, _ = select.select([fd], [], [], 0.02)
        if r:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            if not data:
                break
            total += len(data)
            term.feed(data)
            snaps.append((total, term.screen()))
            last = time.monotonic()
            continue
        if pending and time.monotonic() - last >= quiet:
            marker, keys = pending[0]
            if any(marker in term.text(row) for row in range(ROWS)):
                os.write(fd, keys.encode("latin-1"))
                pending.pop(0)
                last = time.monotonic()
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    if pending:
        raise RuntimeError("the run ended before " + repr(pending[0][0]))
    return total, term, snaps, os.waitstatus_to_exitcode(status)


# --- the reference: what painting each page once in full would cost ---------

def _rendition(prev, cur):
    """Bytes of the SGR sequence from rendition prev (None: unknown) to cur."""
    cur = dict(cur or ())
    if prev is None:
        parts = ["0"] + [str(v) for k, v in sorted(cur.items(), key=str) if k in ("fg", "bg")]
        parts += [str(k) for k in cur if k not in ("fg", "bg")]
        return len("\x1b[" + ";".join(parts) + "m")
    prev = dict(prev)
    changed = [str(v) for k, v in cur.items() if prev.get(k) != v]
    if set(prev) - set(cur):   # an attribute to switch off: start from 0 again
        return _rendition(None, tuple(cur.items()))
    return len("\x1b[" + ";".join(changed) + "m") if changed else 0


def full_repaint(screen):
    """A cleared terminal, then every cell in reading order: one cursor move at
    the start of each row, a rendition wherever the attribute changes."""
    n = len("\x1b[0m\x1b[H\x1b[2J")
    sgr = None
    first = True
    for r, cells in enumerate(screen):
        n += len("\x1b[%dH" % (r + 1))
        for ch, attr in cells:
            if first or attr != sgr:
                n += _rendition(None if first else sgr, attr)
                sgr, first = attr, False
            n += len(ch.encode("utf-8"))
    return n + len("\x1b[?25l")


def gauge_cost():
    """The 57 gauge cells once more: one cursor move, one rendition, the glyphs."""
    return len("\x1b[16;13H") + len("\x1b[0;30;47m") + 57 * len("\u2588".encode("utf-8"))


def has_gauge(screen):
    return any("100%" in "".join(ch for ch, _ in row) for row in screen)


def pages(shots):
    """The pages of a run: runs of screens with the same status line (row 0);
    each page as it was last shown. A blank screen is no page."""
    out, last = [], None
    for _, s in shots:
        if all(ch == " " for row in s for ch, _ in row):
            continue
        status = "".join(ch for ch, _ in s[0])
        if out and status == last:
            out[-1] = s
        else:
            out.append(s)
        last = status
    return out
