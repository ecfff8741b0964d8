"""Writes the small seed inputs of the fuzz targets into corpus/<target>/.
The seeds are kept in the tree; run this again only to change them:

    python3 tests/fuzz/make_corpus.py BUILD_DIR   (uses BUILD_DIR/tools/vtstamp)
"""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import cli  # noqa: E402

_cli = cli.parser(__doc__, "make_corpus.py")
_cli.add_argument("build", metavar="BUILD_DIR", nargs="?", default="build")
BUILD = os.path.abspath(_cli.parse_args().build)

DIRECTORY_OFFSET, DIRECTORY_SIZE, HEAD_LENGTH = 46000, 382, 46382
DIRECTORY_KEY_DISTANCE, ENTRY_KEY_STRIDE = 40009, 997
NAMES = ["VT.EXE", "VTUTIL.EXE", "VT01.170", "VT02.170", "VT03.170", "VT04.170",
         "VT05.170", "X00.EXE", "SAMPLES.ZIP", "SAMPLES.LST", "EXTRAS.ZIP", "EXTRAS.LST",
         "READ.ME", "HISTORY.TXT", "VT.HLP", "VT.HLX", "VTLANG.DAT", "VTMODEM.DAT"]


def head_image():
    # The fuzz target's fixed image: the same generator and the same key fix-up.
    head, seed = bytearray(DIRECTORY_OFFSET), 7
    for i in range(DIRECTORY_OFFSET):
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        head[i] = (seed >> 16) & 0xFF
    for i in range(1, 19):
        if head[i * ENTRY_KEY_STRIDE - 1] == 0:
            head[i * ENTRY_KEY_STRIDE - 1] = 0x5A
    return head


def release_tail(payload, sizes=None, total_delta=0):
    """Directory and entries as they follow the image, scrambled."""
    head = head_image()
    sizes = sizes or [len(p) for p in payload]
    d = bytearray(DIRECTORY_SIZE)
    offset, body = HEAD_LENGTH, bytearray()
    for i, data in enumerate(payload):
        name = NAMES[i].encode()
        d[4 + 13 * i] = len(name)
        d[5 + 13 * i:5 + 13 * i + len(name)] = name
        struct.pack_into("<i", d, 238 + 4 * i, sizes[i])
        struct.pack_into("<i", d, 310 + 4 * i, offset)
        key = head[(i + 1) * ENTRY_KEY_STRIDE - 1]
        body += bytes(b ^ key for b in data)
        offset += len(data)
    struct.pack_into("<i", d, 0, offset + total_delta)
    for p in range(DIRECTORY_SIZE):
        d[p] ^= head[DIRECTORY_OFFSET + p - DIRECTORY_KEY_DISTANCE]
    return bytes(d + body)


def stamped_zip(members):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, (1999, 12, 15, 8, 0, 0))
            z.writestr(info, data)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "A.ZIP")
        with open(path, "wb") as f:
            f.write(buf.getvalue())
        subprocess.run([os.path.join(BUILD, "tools", "vtstamp"), "stamp", path], check=True,
                       stdout=subprocess.DEVNULL)
        with open(path, "rb") as f:
            return f.read()


def main():
    small = [bytes([i] * (i * 3)) for i in range(18)]   # entry 1 is empty
    seeds = {
        "release": {
            "valid": release_tail(small),
            "one-larger": release_tail([b"x" * 300] + [b"y"] * 17),
            "negative-size": release_tail(small, sizes=[-5] + [len(p) for p in small[1:]]),
            "size-past-end": release_tail(small, sizes=[len(p) for p in small[:17]] + [70000]),
            "total-off": release_tail(small, total_delta=1),
            "short": b"\0" * 100,
        },
        "state": {
            "two-lines": b"C:\\DOWNLOAD\r\nC:\\VT\r\n",
            "cr-only": b"C:\\A\rD:\\B\r",
            "long-line": b"C:\\" + b"X" * 300 + b"\r\nC:\\VT",
            "ctrl-z": b"C:\\A\x1a\r\nC:\\B\r\n",
            "empty-lines": b"\r\n\r\n",
        },
        "editfield": {
            # row, column, width, initial count (bit 7: monochrome), then keys.
            "type-and-end": bytes([10, 5, 30, 0]) + b"C:\\VT\x1b[21~",
            "insert-delete": bytes([12, 20, 10, 4]) + b"ABCD" + b"\x1b[H\x1b[2~xy\x1b[3~\x1b[F\x7f\r",
            "full-field": bytes([3, 70, 9, 9 | 0x80]) + b"123456789" + b"abc\x7f\x1b[D\x1b[Cz\x1b",
            "extended": bytes([24, 0, 79, 0]) + b"\x00\xc4\x1b[A",
        },
        "keydecode": {
            "keys": b"\x00" + b"ab\x1b[21~\x1bOP\x1b[1;5D\x7f\r",
            "split": b"\x03\x01\x05\x02" + b"\x1b[3~\x1b[[A\xe2\x94\x80\x1b",
            "broken": b"\x01\x00" + b"\x1b[12\x07x\x1b[?1h\x1b\x1bO",
        },
    }
    archive = stamped_zip([("READ.ME", b"Vantrell sample\r\n" * 4)])
    stamp = len(archive) - 70
    lower = bytearray(archive)
    lower[stamp + 10:stamp + 26] = bytes(lower[stamp + 10:stamp + 26]).lower()
    spoiled = bytearray(archive)
    spoiled[40] ^= 0x01
    outside = bytearray(archive)
    outside[stamp + 5:stamp + 10] = b"00001"
    seeds["integrity"] = {
        "stamped": archive,
        "lower-case": bytes(lower),
        "spoiled": bytes(spoiled),
        "covered-outside": bytes(outside),
        "too-short": archive[-69:],
    }
    for target, files in seeds.items():
        folder = os.path.join(HERE, "corpus", target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


main()
