#!/usr/bin/env python3
"""Prints the welcome banner's scrambled texts as C++ byte arrays.

Run it after changing a logo row or a scrambled line and paste the output
into dialogs/welcome.cpp. Each array is a short string: a length byte, then
the characters XORed with their key. Characters are code page 437.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cli  # noqa: E402

KEY_A = 0xA5
KEY_B = 0x5B

# Block letters drawn with U+2588/2580/2584, five rows high. Rows 2 and 4 of
# every letter are the same, so the logo stores them once.
FONT = {
    "V": ["#   #", "#   #", "#   #", "#   #", " ^v^ "],
    "A": ["v^^^v", "#   #", "#vvv#", "#   #", "#   #"],
    "N": ["#^^^#", "#   #", "#   #", "#   #", "#   #"],
    "T": ["^^#^^", "  #  ", "  #  ", "  #  ", "  #  "],
    "R": ["#^^^v", "#   #", "#^^^v", "#   #", "#   #"],
    "E": ["#^^^^", "#    ", "#^^^ ", "#    ", "#vvvv"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#vvvv"],
}
GLYPH = {"#": 0xDB, "^": 0xDF, "v": 0xDC, " ": 0x20, "-": 0xC4}

WORD = "VANTRELL"
ROW_WIDTH = 58
FIRST_ROW_WIDTH = 60

# The first scrambled line is written over logo row 6 at its characters
# 20..40, so that row is a rule with a gap for it.
FIRST_LINE = " Modem Mail Software "
LAST_LINE = "All rights reserved"


def letters_row(r):
    return "  " + "  ".join(FONT[ch][r] for ch in WORD) + "  "


def logo():
    rows = [letters_row(r) for r in range(5)]
    rows[0] = rows[0].ljust(FIRST_ROW_WIDTH)
    rule = "    " + "-" * 16 + " " * 21 + "-" * 16 + " "
    rows.append(rule)
    rows.append(" " * ROW_WIDTH)
    return rows


def drawn(row):
    return bytes(GLYPH[c] for c in row)


def plain(text):
    return text.encode("ascii")


def array(name, data, key):
    body = ", ".join("0x%02X" % (b ^ key) for b in data)
    return "const uint8_t %s[%d] = {%d, %s};" % (name, len(data) + 1, len(data), body)


def main():
    cli.parser(__doc__, "banner_gen.py").parse_args()
    rows = logo()
    assert len(rows[0]) == FIRST_ROW_WIDTH
    assert all(len(r) == ROW_WIDTH for r in rows[1:])
    assert rows[1] == rows[3]
    assert len(FIRST_LINE) == 21 and len(LAST_LINE) == 19
    assert rows[5][20:41].strip() == ""
    names = ["Logo1", "Logo2", "Logo3", None, "Logo5", "Logo6", "Logo7"]
    for i, name in enumerate(names):
        if name:
            print(array(name, drawn(rows[i]), KEY_A))
    print(array("FirstLine", plain(FIRST_LINE), KEY_A))
    print(array("LastLine", plain(LAST_LINE), KEY_B))


if __name__ == "__main__":
    main()
