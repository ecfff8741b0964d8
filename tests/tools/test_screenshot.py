"""The README's pictures: the VGA BIOS's font as tools/vgafont.py reads it
under DOSBox, the check that its glyphs are as distinct as code page 437's,
and tools/screenshot.py drawing a dump cell by cell, cursor included."""
import os
import struct
import sys
import unittest
import zlib

sys.dont_write_bytecode = True   # nothing of the run lands in the source tree
from toolslib import SOURCE, scratch, write  # noqa: E402

sys.path.insert(0, os.path.join(SOURCE, "tools"))
import screenshot  # noqa: E402
import vgafont  # noqa: E402

# The double-line characters and the single-line ones a console font drew
# them with: code page 437 has a glyph for each.
DOUBLE_AND_SINGLE = [(0xCD, 0xC4), (0xD5, 0xDA), (0xB8, 0xBF), (0xD4, 0xC0), (0xBE, 0xD9)]


def read_png(path):
    """Width, height and rows of RGB bytes of a PNG as screenshot.py writes it."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


class BiosFont(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        reason = vgafont.missing()
        if reason:
            raise unittest.SkipTest(reason)

    def test_every_glyph_differs_where_code_page_437_has_two(self):
        path = os.path.join(scratch(self, "vgafont-"), "vga8x16.bin")
        vgafont.main(["vgafont.py", path])
        glyphs, cursor = screenshot.load_font(path)
        self.assertEqual(screenshot.same_glyphs(glyphs), [])
        for blank in (0x00, 0x20, 0xFF):
            self.assertEqual(glyphs[blank], bytes(16), "%02Xh" % blank)
        # The pages' cursor type 6-7 on 16-line cells: an underline at the foot.
        first, last = cursor
        self.assertTrue(12 <= first <= last <= 15, cursor)

        # Drawn with its single-line partner, a double-line character is caught.
        for double, single in DOUBLE_AND_SINGLE:
            wrong = list(glyphs)
            wrong[double] = wrong[single]
            self.assertEqual(screenshot.same_glyphs(wrong), [(single, double)] if single < double
                             else [(double, single)], "%02Xh" % double)
            with self.assertRaises(SystemExit):
                screenshot.check_font(wrong, path)
        wrong = list(glyphs)
        wrong[0xFF] = glyphs[ord("_")]
        self.assertEqual(screenshot.same_glyphs(wrong), [(0x5F, 0xFF), (0xFF, 0xFF)])


class Rendering(unittest.TestCase):
    """A made-up font (glyph n: its number on every scan line, the last line
    full) so that every cell shows which glyph it was drawn with."""

    GLYPHS = [bytes([n] * 15 + [0xFF]) for n in range(256)]
    CURSOR = (13, 14)

    def render(self, rows, attrs, cursor_line):
        work = scratch(self, "screenshot-")
        font = write(os.path.join(work, "font.bin"), b"".join(self.GLYPHS) + bytes(self.CURSOR))
        lines = [r.ljust(80) for r in rows] + [" " * 80] * (25 - len(rows))
        lines += ["".join("%02X" % a for a in r) for r in attrs]
        lines += ["%02X" % 0x07 * 80] * (25 - len(attrs)) + [cursor_line, "keys", ""]
        dump = os.path.join(work, "screen.txt")
        with open(dump, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        out = os.path.join(work, "screen.png")
        screenshot.render(screenshot.load_font(font), dump, out)
        return read_png(out)

    @staticmethod
    def cell(png, row, col):
        """The 16 scan lines of a cell, each as nine RGB triples."""
        _, _, lines = png
        return [[lines[row * 16 + y][(col * 9 + x) * 3:(col * 9 + x) * 3 + 3] for x in range(9)]
                for y in range(16)]

    def expected(self, code, attr, cursor_lines=()):
        fg = screenshot.VGA[attr & 15].to_bytes(3, "big")
        bg = screenshot.VGA[(attr >> 4) & 7].to_bytes(3, "big")
        out = []
        for y, bits in enumerate(self.GLYPHS[code]):
            if y in cursor_lines:
                out.append([fg] * 9)
                continue
            ninth = 0xC0 <= code <= 0xDF and bits & 1
            out.append([fg if bits & (0x80 >> x) else bg for x in range(8)] + [fg if ninth else bg])
        return out

    def test_each_glyph_in_its_colours_and_the_vga_ninth_column(self):
        # All 256 glyphs as the dumps write them, 64 to a row, in changing colours.
        glyphs = screenshot.CP437
        rows = [glyphs[i:i + 64] for i in range(0, 256, 64)]
        attrs = [[(i * 7 + 0x13) & 0xFF for i in range(r * 64, r * 64 + 64)] + [7] * 16
                 for r in range(4)]
        png = self.render(rows, attrs, "cursor 24 0 hidden")
        self.assertEqual(png[:2], (720, 400))
        for code in range(256):
            r, c = divmod(code, 64)
            if code == 0x00:
                code = 0x20   # the dumps write 00h as a blank, as it shows
            self.assertEqual(self.cell(png, r, c), self.expected(code, attrs[r][c]), "%02Xh" % code)
        # Bit 7 is no bright background: blinking is off.
        png = self.render(["A"], [[0x9E] + [7] * 79], "cursor 24 0 hidden")
        self.assertEqual(self.cell(png, 0, 0), self.expected(ord("A"), 0x1E))

    def test_cursor_only_where_the_page_shows_it(self):
        rows = ["", "", "    \u2550x"]
        attrs = [[7] * 80, [7] * 80, [7] * 4 + [0x70, 0x1E] + [7] * 74]
        for line, at in [("cursor 2 4 visible", (2, 4)), ("cursor 2 5 visible", (2, 5)),
                         ("cursor 2 4 hidden", None)]:
            png = self.render(rows, attrs, line)
            for col, code in ((4, 0xCD), (5, ord("x"))):
                lines = range(13, 15) if at == (2, col) else ()
                self.assertEqual(self.cell(png, 2, col), self.expected(code, attrs[2][col], lines),
                                 (line, col))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
