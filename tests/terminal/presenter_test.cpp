#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/host/presenter.h"

namespace {

// A page of blanks in `attr`, already on the terminal; the cursor is hidden
// and the terminal's rendition is whatever `style` says.
struct Terminal {
    std::vector<uint8_t> screen = std::vector<uint8_t>(ScreenBytes);
    Presenter p;
    bool mono = false;
    uint8_t row = 0, column = 0;
    bool cursorOn = false;

    explicit Terminal(uint8_t attr = 7) {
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
    EXPECT_EQ(t.Frame(), "\x1b[6;11Hx\x1b[6;15Hy");    // a gap means a move
    t.Put(0, 79, "r", 0x1E);
    t.Put(1, 0, "s", 0x1E);
    EXPECT_EQ(t.Frame(), "\x1b[1;80Hr\x1b[2Hs");       // no trust in the wrap at the edge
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

}  // namespace
