#!/usr/bin/env python3
"""Renders screen dumps of the installer (25 text rows, 25 rows of hex
attributes, cursor line) as PNG pictures in the PC's look: an 8x16 VGA console
font and the sixteen VGA colours. Standard library only.

    screenshot.py FONT.psf[.gz] DUMP.txt OUT.png [DUMP2.txt OUT2.png ...]
"""
import gzip
import struct
import sys
import zlib

VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def load_psf(path):
    """Glyph bitmaps by Unicode code point, from a PSF1 or PSF2 font with a table."""
    raw = open(path, "rb").read()
    if raw[:2] == b"\x1f\x8b":
        raw = gzip.decompress(raw)
    glyphs = {}
    if raw[:2] == b"\x36\x04":
        mode, size = raw[2], raw[3]
        count = 512 if mode & 1 else 256
        height, width = size, 8
        data = raw[4:4 + count * size]
        table = raw[4 + count * size:]
        bitmaps = [data[i * size:(i + 1) * size] for i in range(count)]
        if mode & 2:
            i, pos = 0, 0
            while i < count and pos + 1 < len(table):
                (cp,) = struct.unpack_from("<H", table, pos)
                pos += 2
                if cp == 0xFFFF:
                    i += 1
                elif cp != 0xFFFE:
                    glyphs.setdefault(cp, bitmaps[i])
    elif raw[:4] == b"\x72\xb5\x4a\x86":
        _, hsize, flags, count, gsize, height, width = struct.unpack_from("<7I", raw, 4)
        bitmaps = [raw[hsize + i * gsize:hsize + (i + 1) * gsize] for i in range(count)]
        table = raw[hsize + count * gsize:]
        if flags & 1:
            i, pos = 0, 0
            while i < count and pos < len(table):
                if table[pos] == 0xFF:
                    i += 1
                    pos += 1
                    continue
                if table[pos] == 0xFE:
                    pos += 1
                    continue
                # One UTF-8 sequence.
                n = 1 if table[pos] < 0x80 else 2 if table[pos] < 0xE0 else 3 if table[pos] < 0xF0 else 4
                glyphs.setdefault(ord(table[pos:pos + n].decode("utf-8", "replace")), bitmaps[i])
                pos += n
    else:
        raise SystemExit("not a PSF font: " + path)
    return glyphs, width, height


def read_dump(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    rows = [l.ljust(80)[:80] for l in lines[:25]]
    attrs = [bytes.fromhex(l) for l in lines[25:50]]
    return rows, attrs


def png(width, height, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def render(font, dump, out):
    glyphs, gw, gh = font
    rows, attrs = read_dump(dump)
    width, height = 80 * gw, 25 * gh
    pix = bytearray(width * height * 3)
    blank = bytes(gh)
    for r in range(25):
        for c in range(80):
            a = attrs[r][c]
            fg, bg = VGA[a & 15], VGA[(a >> 4) & 7]
            bitmap = glyphs.get(ord(rows[r][c]), glyphs.get(0xFFFD, blank)) if rows[r][c] != " " else blank
            for y in range(gh):
                bits = bitmap[y] if y < len(bitmap) else 0
                base = ((r * gh + y) * width + c * gw) * 3
                for x in range(gw):
                    colour = fg if bits & (0x80 >> x) else bg
                    pix[base + x * 3:base + x * 3 + 3] = colour.to_bytes(3, "big")
    with open(out, "wb") as f:
        f.write(png(width, height, bytes(pix)))


def main(argv):
    if len(argv) < 4 or len(argv) % 2:
        raise SystemExit(__doc__)
    font = load_psf(argv[1])
    for dump, out in zip(argv[2::2], argv[3::2]):
        render(font, dump, out)


if __name__ == "__main__":
    main(sys.argv)
