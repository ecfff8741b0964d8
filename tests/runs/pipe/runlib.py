"""Whole runs of the packed sample release as a user's subprocess: a demo DOS
drive in a temporary folder, keys from standard input, the final screen from
the dump the stand-in writes to $VANTRELL_SCREEN."""
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SAMPLE = os.path.join(BUILD, "sample")
RELEASE = os.path.join(SAMPLE, "VE170DO.EXE")
ARCHIVE = os.path.join(SAMPLE, "VE170DO.ZIP")
FILES = os.path.join(SAMPLE, "files")
VTCMD = os.path.join(BUILD, "tools", "vtcmd")

PAYLOAD = ["VT.EXE", "VTUTIL.EXE", "VT01.170", "VT02.170", "VT03.170", "VT04.170",
           "VT05.170", "X00.EXE", "SAMPLES.ZIP", "SAMPLES.LST", "EXTRAS.ZIP", "EXTRAS.LST",
           "READ.ME", "HISTORY.TXT", "VT.HLP", "VT.HLX", "VTLANG.DAT", "VTMODEM.DAT"]

F10 = "\x1b[21~"
ESC = "\x1b"

DIRECTORY = 46000
HEAD = 46382
DIRECTORY_KEY_DISTANCE = 40009
ENTRY_KEY_STRIDE = 997


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def unscramble(head):
    """The 382 directory bytes XORed with the bytes 40,009 before them (both ways)."""
    b = bytearray(head)
    for p in range(DIRECTORY, HEAD):
        b[p] ^= b[p - DIRECTORY_KEY_DISTANCE]
    return b


def edit_directory(release, edit):
    """The release with its directory unscrambled, edited as (total, sizes,
    offsets) lists, and scrambled again."""
    b = unscramble(release[:HEAD])
    total, = struct.unpack_from("<i", b, DIRECTORY)
    sizes = list(struct.unpack_from("<18i", b, DIRECTORY + 238))
    offsets = list(struct.unpack_from("<18i", b, DIRECTORY + 310))
    total = edit(total, sizes, offsets)
    struct.pack_into("<i", b, DIRECTORY, total)
    struct.pack_into("<18i", b, DIRECTORY + 238, *sizes)
    struct.pack_into("<18i", b, DIRECTORY + 310, *offsets)
    return bytes(unscramble(b)) + release[HEAD:]


class Screen:
    """The dump: 25 text rows, 25 rows of hex attributes, cursor, waiting keys."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        self.rows = lines[0:25]
        self.attrs = [bytes.fromhex(l) for l in lines[25:50]]
        cur = lines[50].split()
        self.cursor = (int(cur[1]), int(cur[2]), cur[3] == "visible")
        keys = lines[51].split()[1:] if len(lines) > 51 else []
        self.keys = bytes.fromhex("".join(keys))

    def text(self, row, col=0, n=80):
        return self.rows[row][col:col + n]

    def attr(self, row, col):
        return self.attrs[row][col]

    def __str__(self):
        return "\n".join(self.rows)


class Drive:
    """A DOS drive C: in a temporary folder, the release in C:\\DOWNLOAD."""

    def __init__(self, test):
        self.root = tempfile.mkdtemp(prefix="run-", dir=BUILD)
        test.addCleanup(self.remove)
        self.c = os.path.join(self.root, "C")
        self.download = os.path.join(self.c, "DOWNLOAD")
        os.makedirs(self.download)
        shutil.copy(RELEASE, self.download)
        os.chmod(os.path.join(self.download, "VE170DO.EXE"), 0o755)
        shutil.copy(ARCHIVE, self.download)
        shutil.copy(VTCMD, os.path.join(self.c, "COMMAND.COM"))
        os.chmod(os.path.join(self.c, "COMMAND.COM"), 0o755)
        self.dump = os.path.join(self.root, "screen.txt")

    def remove(self):
        for top, dirs, files in os.walk(self.root):
            for name in dirs + files:
                p = os.path.join(top, name)
                if not os.path.islink(p):
                    os.chmod(p, stat.S_IRWXU)
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.c, *parts)

    def run(self, keys="", args=(), start=None, env=None, release=None, timeout=60):
        e = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "VANTRELL_MONO")}
        e.update({"VANTRELL_DRIVES": "C=" + self.c, "COMSPEC": "C:\\COMMAND.COM",
                  "VANTRELL_SCREEN": self.dump})
        e.update(env or {})
        if os.path.exists(self.dump):
            os.remove(self.dump)
        program = release or os.path.join(self.download, "VE170DO.EXE")
        r = subprocess.run([program, *args], cwd=start or self.download,
                           input=keys.encode("latin-1") if isinstance(keys, str) else keys,
                           capture_output=True, env=e, timeout=timeout)
        r.screen = Screen(self.dump) if os.path.exists(self.dump) else None
        return r


def fresh_install_keys(directory="C:\\VT"):
    # Welcome (any key), AGREE + Enter, integrity test on F10, the directory and F10.
    return "x" + "AGREE\r" + F10 + directory + F10


def local_stamp(path):
    return time.localtime(os.stat(path).st_mtime)[:6]
