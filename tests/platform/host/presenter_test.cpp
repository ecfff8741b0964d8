#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "platform/host/cp437.h"
#include "platform/host/presenter.h"

namespace {

// A page of blanks in `attr`, already on the terminal; the cursor is hidden
// and the terminal's rendition is whatever `style` says.
struct Terminal {
    std::vector<uint8_t> screen = std::vector<uint8_t>(ScreenBytes);
    Presenter p{};
    bool mono = false;
    uint8_t row = 0, column = 0;
    bool cursorOn = false;

    explicit Terminal(uint8_t attr = 7, bool monochrome = false, Charset charset = CharsetUtf8)
        : mono(monochrome) {
        p.charset = charset;
        for (int i = 0; i < ScreenBytes; i += 2) screen[i] = ' ', screen[i + 1] = attr;
        PresenterForget(p);
        Frame();
    }
    void Put(int r, int c, const std::string& text, uint8_t attr) {
        for (size_t i = 0; i < text.size(); ++i) {
            screen[(r * 80 + c + i) * 2] = static_cast<uint8_t>(text[i]);
            screen[(r * 80 + c + i) * 2 + 1] = attr;
        }
    }
    std::string Frame() {
        std::string out(FrameMax, '\0');
        out.resize(PresentFrame(p, screen.data(), mono, row, column, cursorOn, &out[0]));
        return out;
    }
};

TEST(Presenter, AFullPageCostsAboutAScreenful) {
    Terminal t;
    PresenterForget(t.p);
    std::string full = t.Frame();
    EXPECT_EQ(full.substr(0, 14), "\x1b[1H\x1b[0;37;40m");
    EXPECT_LE(full.size(), 2000u + 25 * 8 + 32);
    EXPECT_EQ(t.Frame(), "");   // nothing changed, nothing sent
}

TEST(Presenter, SendsOnlyWhatChanged) {
    Terminal t;
    t.Put(5, 10, "abc", 0x0E);
    EXPECT_EQ(t.Frame(), "\x1b[6;11H\x1b[93mabc");   // one move, one colour, adjacent cells
    t.Put(5, 11, "b", 0x1E);
    EXPECT_EQ(t.Frame(), "\x1b[6;12H\x1b[44mb");      // only the background changed
    t.Put(5, 10, "x", 0x1E);
    t.Put(5, 14, "y", 0x1E);
    EXPECT_EQ(t.Frame(), "\x1b[6;11Hx\x1b[3Cy");       // a gap in other colours: a step
    t.Put(0, 79, "r", 0x1E);
    t.Put(1, 0, "s", 0x1E);
    EXPECT_EQ(t.Frame(), "\x1b[1;80Hr\x1b[2Hs");       // no trust in the wrap at the edge
}

// From "x" written at column 10 of row 4 to "y" further on: the cheapest way
// that leaves every cell between as it was.
TEST(Presenter, TheCheapestWayToTheNextChange) {
    const struct {
        int row, column;       // of "y"
        const char* between;   // what cells 11.. hold, in `attr`
        uint8_t attr;
        const char* sent;
    } table[] = {
        {4, 12, "a", 0x07, "\x1b[5;11Hxay"},              // the cells between written again
        {4, 14, "a b", 0x07, "\x1b[5;11Hxa by"},
        {4, 15, "abcd", 0x07, "\x1b[5;11Hx\x1b[4Cy"},    // four: a step is as short
        {4, 23, "abcdefghijkl", 0x07, "\x1b[5;11Hx\x1b[12Cy"},
        {4, 12, "a", 0x0E, "\x1b[5;11H\x1b[37mx\x1b[Cy"},   // in another colour: a step
        {4, 13, "\xc4\xc4", 0x07, "\x1b[5;11Hx\x1b[2Cy"},   // box glyphs: three bytes each
        {4, 11, "", 0x07, "\x1b[5;11Hxy"},                // adjacent
        {5, 11, "", 0x07, "\x1b[5;11Hx\x1b[6;12Hy"},     // the next row
    };
    for (const auto& c : table) {
        Terminal t;
        t.Put(4, 11, c.between, c.attr);
        t.Frame();
        t.Put(4, 10, "x", 0x07);
        t.Put(c.row, c.column, "y", 0x07);
        EXPECT_EQ(t.Frame(), c.sent) << c.between << " " << c.column;
    }
}

// Monochrome blanks in the plain rendition are what an erase leaves: a run
// of them is erased where that is shorter. Colour blanks and blanks that are
// bright, underlined or reverse are always written.
TEST(Presenter, ErasesOnlyWhereTheEraseDrawsTheCellExactly) {
    const struct {
        bool mono;
        uint8_t attr;          // of the blanks that replace `before` (grey) at row 3, column 10
        const char* before;
        const char* after;     // then written over the blanks
        const char* sent;
    } table[] = {
        {true, 0x07, "abcd", "", "\x1b[4;11H\x1b[K"},             // to the end of the row
        {true, 0x07, "abc", "", "\x1b[4;11H   "},                   // three: as short as EL
        {true, 0x07, "abcdefghi", "         |", "\x1b[4;11H\x1b[9X\x1b[9C|"},
        {true, 0x07, "abcdefgh", "        |", "\x1b[4;11H        |"},   // as short written
        {true, 0x00, "abcd", "", "\x1b[4;11H\x1b[K"},              // hidden cells are blanks too
        {true, 0x0F, "abcd", "", "\x1b[4;11H\x1b[0;1m    "},       // bright: written
        {true, 0x01, "abcd", "", "\x1b[4;11H\x1b[0;4m    "},       // underlined: written
        {true, 0x70, "abcd", "", "\x1b[4;11H\x1b[0;7m    "},       // reverse: written
        {false, 0x07, "abcdefghijk", "", "\x1b[4;11H           "},  // colour: written
        {false, 0x00, "abcd", "", "\x1b[4;11H\x1b[30m    "},
    };
    for (const auto& c : table) {
        Terminal t(0x07, c.mono);
        t.Put(3, 10, c.before, 0x07);
        t.Frame();
        t.Put(3, 10, std::string(strlen(c.before), ' '), c.attr);
        t.Put(3, 10, c.after, c.attr);
        EXPECT_EQ(t.Frame(), c.sent) << c.before << " mono " << c.mono << " attr " << int(c.attr);
    }
}

// What a terminal does with the presenter's bytes, as tmux does it: writes
// glyphs in the current rendition, moves, and erases (an erased cell takes
// the current background and nothing else: the default foreground, no flags).
struct Screen {
    struct Cell {
        uint32_t glyph = ' ';
        int fg = -1, bg = -1;   // -1: the terminal's default
        int flags = 0;          // bit 1 bold, bit 4 underline, bit 7 reverse
        bool operator==(const Cell& o) const {
            return glyph == o.glyph && fg == o.fg && bg == o.bg && flags == o.flags;
        }
    };
    Cell cells[25][80];
    Cell pen;
    int row = 0, column = 0;

    void Feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) {
            if (bytes[i] == '\x1b') {
                size_t end = bytes.find_first_of("HCKXmhl", i);
                Sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
                continue;
            }
            uint8_t b = static_cast<uint8_t>(bytes[i]);
            int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
            uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : b & 0x0F;
            for (int k = 1; k < n; ++k) cp = cp << 6 | (bytes[i + k] & 0x3F);
            i += n;
            ASSERT_LT(column, 80) << "a glyph after the last column";
            Cell c = pen;
            c.glyph = cp;
            cells[row][column++] = c;
        }
    }
    void Sequence(const std::string& params, char final) {
        std::vector<int> n;
        for (size_t i = 0; i <= params.size();) {
            size_t end = params.find(';', i);
            if (end == std::string::npos) end = params.size();
            n.push_back(atoi(params.substr(i, end - i).c_str()));
            i = end + 1;
        }
        int count = n[0] ? n[0] : 1;
        Cell erased;
        erased.bg = pen.bg;
        if (final == 'H') row = count - 1, column = n.size() > 1 && n[1] ? n[1] - 1 : 0;
        if (final == 'C') column += count;
        if (final == 'K') count = 80 - column;
        if (final == 'K' || final == 'X')
            for (int c = column; c < column + count && c < 80; ++c) cells[row][c] = erased;
        if (final == 'm')
            for (int v : n) {
                if (v == 0) pen = Cell();
                else if (v < 10) pen.flags |= 1 << v;
                else if (v < 40 || v >= 90) pen.fg = v;
                else pen.bg = v;
            }
    }
};

// Screen memory -> the cell a terminal must show for it.
Screen::Cell Expected(uint8_t ch, uint8_t attr, bool mono) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    Screen::Cell c;
    c.glyph = Cp437Unicode(ch);
    if (!mono) {
        c.fg = ansi[attr & 7] + (attr & 8 ? 90 : 30);
        c.bg = ansi[(attr >> 4) & 7] + 40;
    } else if ((attr & 0x77) == 0) {
        c.glyph = ' ';
    } else if ((attr & 0x77) == 0x70) {
        c.flags = 1 << 7;
    } else {
        c.flags = (attr & 8 ? 1 << 1 : 0) | ((attr & 7) == 1 ? 1 << 4 : 0);
    }
    return c;
}

// Pages and edits one after another, colour and monochrome: after each frame
// the terminal shows exactly the screen memory, blank for blank.
TEST(Presenter, EveryFrameLeavesTheTerminalShowingTheScreen) {
    static const uint8_t attrs[] = {0x07, 0x03, 0x0E, 0x0F, 0x70, 0x1E, 0x00, 0x01, 0x30, 0x88};
    static const uint8_t glyphs[] = {' ', ' ', ' ', 'a', 'Z', 0xC4, 0xCD, 0x00, 0xFF, 0x01};
    for (bool mono : {false, true}) {
        Terminal t(0x07, mono);
        Screen terminal;
        terminal.Feed(t.Frame());   // nothing: the constructor's frame went unseen
        PresenterForget(t.p);
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536 % n; };
        for (int frame = 0; frame < 300; ++frame) {
            // A new page in one attribute now and then, else runs of edits.
            if (frame % 50 == 0) {
                uint8_t a = attrs[next(10)];
                for (int i = 0; i < ScreenBytes; i += 2) t.screen[i] = ' ', t.screen[i + 1] = a;
            }
            for (int run = next(12); run >= 0; --run) {
                int cell = next(2000), length = 1 + next(next(2) ? 6 : 90);
                uint8_t a = attrs[next(10)];
                bool blank = next(2);
                for (int k = 0; k < length && cell + k < 2000; ++k) {
                    t.screen[(cell + k) * 2] = blank ? ' ' : glyphs[next(10)];
                    t.screen[(cell + k) * 2 + 1] = a;
                }
            }
            t.cursorOn = next(2);
            t.row = static_cast<uint8_t>(next(25));
            t.column = static_cast<uint8_t>(next(80));
            terminal.Feed(t.Frame());
            for (int r = 0; r < 25; ++r)
                for (int c = 0; c < 80; ++c) {
                    const uint8_t* m = &t.screen[(r * 80 + c) * 2];
                    ASSERT_TRUE(terminal.cells[r][c] == Expected(m[0], m[1], mono))
                        << "mono " << mono << " frame " << frame << " row " << r << " column " << c;
                }
            if (t.cursorOn) ASSERT_EQ(terminal.row * 80 + terminal.column, t.row * 80 + t.column);
        }
    }
}

TEST(Presenter, ColoursInAnsiOrder) {
    const struct { uint8_t attr; const char* sgr; } table[] = {
        {0x01, "0;34;40"}, {0x02, "0;32;40"}, {0x03, "0;36;40"}, {0x04, "0;31;40"},
        {0x05, "0;35;40"}, {0x06, "0;33;40"}, {0x08, "0;90;40"}, {0x0C, "0;91;40"},
        {0x0F, "0;97;40"}, {0x47, "0;37;41"}, {0x70, "0;30;47"},
        {0x9E, "0;93;44"},   // blink bit: the background keeps its colour
    };
    for (const auto& c : table) {
        Terminal t;
        t.p.style = -1;
        t.Put(0, 0, "A", c.attr);
        EXPECT_EQ(t.Frame(), std::string("\x1b[1H\x1b[") + c.sgr + "mA") << int(c.attr);
    }
}

TEST(Presenter, MonochromeHasNoColours) {
    const struct { uint8_t attr; const char* out; } table[] = {
        {0x07, "\x1b[0mA"}, {0x0F, "\x1b[0;1mA"}, {0x70, "\x1b[0;7mA"}, {0xF0, "\x1b[0;7mA"},
        {0x01, "\x1b[0;4mA"}, {0x09, "\x1b[0;1;4mA"},
        {0x00, "\x1b[0m "}, {0x88, "\x1b[0m "},   // invisible: shown as a blank
    };
    for (const auto& c : table) {
        Terminal t;
        t.mono = true;
        t.p.style = -1;
        t.Put(0, 0, "A", c.attr);
        EXPECT_EQ(t.Frame(), std::string("\x1b[1H") + c.out) << int(c.attr);
    }
}

TEST(Presenter, GlyphsAndCursor) {
    Terminal t;
    t.Put(2, 0, "\xc4\x01", 0x07);
    t.cursorOn = true;
    t.row = 24;
    t.column = 79;
    EXPECT_EQ(t.Frame(), "\x1b[3H\xe2\x94\x80\xe2\x98\xba\x1b[25;80H\x1b[?25h");
    t.column = 0;
    EXPECT_EQ(t.Frame(), "\x1b[25H");
    t.cursorOn = false;
    EXPECT_EQ(t.Frame(), "\x1b[?25l");
}

// Outside a UTF-8 locale every byte is 7-bit: lines and corners through the
// DEC set where the terminal has it (switched only where a glyph needs it),
// plain ASCII where not; a step over a letter never sends it in the DEC set.
TEST(Presenter, SevenBitCharsets) {
    const struct {
        Charset charset;
        const char* page;
        const char* gap;
    } cases[] = {
        {CharsetDec, "\x1b[3H\x1b(0lqk\x1b(Bab\x1b(0a#x", "\x1b[6H\x1b(Babc\x1b[6H\x1b(0q\x1b[Cq"},
        {CharsetAscii, "\x1b[3H+-+ab##|", "\x1b[6Habc\x1b[6H-b-"},
    };
    for (const auto& c : cases) {
        Terminal t(7, false, c.charset);
        t.Put(2, 0, "\xda\xc4\xbf" "ab\xb1\xdb\xb3", 0x07);
        std::string page = t.Frame();
        EXPECT_EQ(page, c.page) << int(c.charset);
        t.Put(5, 0, "abc", 0x07);
        std::string gap = t.Frame();
        t.Put(5, 0, "\xc4", 0x07);
        t.Put(5, 2, "\xc4", 0x07);
        gap += t.Frame();
        EXPECT_EQ(gap, c.gap) << int(c.charset);
        for (unsigned char ch : page + gap) EXPECT_LT(ch, 0x80);
    }
}

}  // namespace
