#!/usr/bin/env python3
"""Renders screen dumps of the installer (25 text rows, 25 rows of hex
attributes, the cursor line) as PNG pictures the way a VGA shows text mode 3:
720 x 400, cells of 9 x 16 pixels, the BIOS's own 8x16 font (tools/vgafont.py
reads it under DOSBox), the sixteen VGA colours, and the cursor where the page
shows it, on the scan lines the BIOS gives it. Standard library only.

    screenshot.py FONT.bin DUMP.txt OUT.png [DUMP2.txt OUT2.png ...]
"""
import functools
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli  # noqa: E402

VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
CELL_WIDTH, CELL_HEIGHT = 9, 16
# Cursor scan lines when the font file does not carry the BIOS's.
UNDERLINE = (14, 15)

# Code page 437 as the dumps write it: the control range as its symbols, 7Fh
# as the house, FFh as the no-break space.
CP437 = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
         "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
         "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
         + bytes(range(0x20, 0x7F)).decode("ascii") + "\u2302"
         + bytes(range(0x80, 0x100)).decode("cp437"))
BYTE_OF = {ch: b for b, ch in enumerate(CP437)}   # a blank is 20h, the later of 00h and 20h

# Code points whose glyphs are the same in code page 437: the three blanks.
SAME_GLYPH = [(0x00, 0x20), (0x00, 0xFF), (0x20, 0xFF)]


def load_font(path):
    """256 glyphs of 16 scan lines in code page 437 order, and the cursor's
    first and last scan line when the file carries them."""
    with open(path, "rb") as f:
        raw = f.read()
    if len(raw) not in (4096, 4098):
        raise SystemExit("%s: %d bytes; an 8x16 font has 4096 (and two of cursor)" % (path, len(raw)))
    glyphs = [raw[i * 16:(i + 1) * 16] for i in range(256)]
    cursor = (raw[4096] & 0x1F, raw[4097] & 0x1F) if len(raw) == 4098 else UNDERLINE
    return glyphs, cursor


def same_glyphs(glyphs):
    """Pairs of code points drawn alike that code page 437 draws differently,
    and the blanks that are not blank."""
    first = {}
    wrong = []
    for b, g in enumerate(glyphs):
        if g in first and (first[g], b) not in SAME_GLYPH:
            wrong.append((first[g], b))
        first.setdefault(g, b)
    wrong += [(b, b) for pair in SAME_GLYPH for b in pair if any(glyphs[b])]
    return sorted(set(wrong))


def check_font(glyphs, path):
    wrong = same_glyphs(glyphs)
    if wrong:
        raise SystemExit("%s: glyphs drawn alike that differ in code page 437: %s" % (
            path, ", ".join("%02Xh=%02Xh" % p if p[0] != p[1] else "%02Xh not blank" % p[0]
                            for p in wrong)))


def read_dump(path):
    """The rows as code page 437 bytes, the attribute rows, and the cursor as
    (row, column) or None when hidden."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    rows = []
    for line in lines[:25]:
        try:
            rows.append(bytes(BYTE_OF[ch] for ch in line.ljust(80)[:80]))
        except KeyError as e:
            raise SystemExit("%s: %r is no code page 437 glyph" % (path, e.args[0]))
    attrs = [bytes.fromhex(l) for l in lines[25:50]]
    words = lines[50].split() if len(lines) > 50 else []
    cursor = (int(words[1]), int(words[2])) if words[:1] == ["cursor"] and words[3:4] == ["visible"] else None
    return rows, attrs, cursor


def png(width, height, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


@functools.lru_cache(maxsize=None)
def scan_line(bits, line_graphics, fg, bg):
    """Nine pixels: the glyph's eight, then for the line-graphics characters
    C0h-DFh the eighth once more, as a VGA draws them; else the background."""
    pixels = [fg if bits & (0x80 >> x) else bg for x in range(8)]
    return b"".join(pixels) + (fg if line_graphics and bits & 1 else bg)


def render(font, dump, out):
    glyphs, (first, last) = font
    rows, attrs, cursor = read_dump(dump)
    colours = [c.to_bytes(3, "big") for c in VGA]
    lines = [[] for _ in range(25 * CELL_HEIGHT)]
    for r in range(25):
        for c in range(80):
            code, a = rows[r][c], attrs[r][c]
            # Blinking is off, as on the terminal: bit 7 shows nothing.
            fg, bg = colours[a & 15], colours[(a >> 4) & 7]
            for y in range(CELL_HEIGHT):
                if cursor == (r, c) and first <= y <= last:
                    line = fg * CELL_WIDTH   # the cursor: the cell's width in its foreground
                else:
                    line = scan_line(glyphs[code][y], 0xC0 <= code <= 0xDF, fg, bg)
                lines[r * CELL_HEIGHT + y].append(line)
    with open(out, "wb") as f:
        f.write(png(80 * CELL_WIDTH, 25 * CELL_HEIGHT, b"".join(b"".join(l) for l in lines)))


def main(argv):
    p = cli.parser(__doc__, "screenshot.py")
    p.add_argument("font", metavar="FONT.bin")
    p.add_argument("pairs", metavar="DUMP.txt OUT.png", nargs="+")
    args = p.parse_args(argv[1:])
    if len(args.pairs) % 2:
        p.error("DUMP.txt %s has no OUT.png" % args.pairs[-1])
    font = load_font(args.font)
    check_font(font[0], args.font)
    for dump, out in zip(args.pairs[0::2], args.pairs[1::2]):
        render(font, dump, out)


if __name__ == "__main__":
    main(sys.argv)
