"""Shared pieces of the release-tool tests: where the tools are, the layout
constants as release/layout.h states them, and an independent reading of the
release file and the integrity lanes to check the tools against."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SAMPLE = os.path.join(BUILD, "sample")


def tool(name):
    return os.path.join(BUILD, "tools", name)


def run(*args, **kw):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, **kw)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def scratch(test, prefix):
    folder = tempfile.mkdtemp(prefix=prefix, dir=BUILD)
    test.addCleanup(shutil.rmtree, folder, True)
    return folder


def _layout():
    text = open(os.path.join(SOURCE, "release", "layout.h")).read()
    scalar = lambda n: int(re.search(r"\b%s\s*=\s*(\w+)" % n, text).group(1), 0)
    array = lambda n: [int(v, 0) for v in
                       re.search(r"\b%s\[\w+\]\s*=\s*\{([^}]*)\}" % n, text).group(1).split(",")]
    return {n: scalar(n) for n in ("DirectoryKeyDistance", "EntryKeyStride")}, \
        {n: array(n) for n in ("LaneSeed", "LaneSkip", "LaneMask")}


CONST, LANES = _layout()
DIRECTORY = 46000
HEAD = 46382
NAMES = ["VT.EXE", "VTUTIL.EXE", "VT01.170", "VT02.170", "VT03.170", "VT04.170",
         "VT05.170", "X00.EXE", "SAMPLES.ZIP", "SAMPLES.LST", "EXTRAS.ZIP", "EXTRAS.LST",
         "READ.ME", "HISTORY.TXT", "VT.HLP", "VT.HLX", "VTLANG.DAT", "VTMODEM.DAT"]


def directory(release):
    """(total, [(name, size, offset)]) read back from a release file's bytes."""
    d = bytearray(release[DIRECTORY:HEAD])
    for i in range(len(d)):
        d[i] ^= release[DIRECTORY + i - CONST["DirectoryKeyDistance"]]
    num = lambda at: int.from_bytes(d[at:at + 4], "little", signed=True)
    entries = []
    for i in range(18):
        slot = d[4 + 13 * i:17 + 13 * i]
        entries.append((bytes(slot[1:1 + slot[0]]).decode("latin-1"), num(238 + 4 * i),
                        num(310 + 4 * i), bytes(slot)))
    return num(0), entries


def entry_bytes(release, i, offset, size):
    key = release[i * CONST["EntryKeyStride"] - 1]
    return bytes(b ^ key for b in release[offset:offset + size])


def _table():
    table = []
    for i in range(256):
        c = i << 8
        for _ in range(8):
            c = ((c << 1) ^ 0x1021 if c & 0x8000 else c << 1) & 0xFFFF
        table.append(c)
    return table


TABLE = _table()


def lanes(data, covered):
    """The four lanes over the first `covered` bytes, in 16,384-byte blocks."""
    values = list(LANES["LaneSeed"])
    for start in range(0, max(covered, 0), 16384):
        block = data[start:min(start + 16384, covered)]
        for k in range(4):
            acc, skip = values[k], LANES["LaneSkip"][k]
            for p, b in enumerate(block, 1):
                if p % 256 != skip:
                    acc = ((acc << 8) & 0xFFFF) ^ TABLE[(acc >> 8) ^ b]
            values[k] = acc ^ LANES["LaneMask"][k]
    return values
