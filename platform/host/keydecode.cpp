#include "platform/host/keydecode.h"
#include "platform/host/cp437.h"

namespace {

enum Outcome { Got, Dropped, More };

// Keys of the escape sequences, and their scan codes through the BIOS's
// original keyboard interface, which is what DOS function 07h reads.
enum { KeyF1 = 0, KeyHome = 10, KeyUp, KeyPgUp, KeyLeft, KeyRight, KeyEnd, KeyDown, KeyPgDn,
       KeyIns, KeyDel };
// Plain and with Ctrl; 0: that interface has no code for it and drops the key.
const uint8_t EditScans[10][2] = {
    {71, 119}, {72, 0}, {73, 132}, {75, 115}, {77, 116},
    {79, 117}, {80, 0}, {81, 118}, {82, 0}, {83, 0},
};

// Alt with a letter, '-' or '=': 0 and these scan codes (Alt+- and Alt+= lie
// above 127). Other Alt keys have none, and DOS never sees them.
const uint8_t AltLetterScans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// ESC and a digit (Alt+digit sends the same) is the function key of that
// number, 0 for F10, as full-screen terminal programs read it: terminals that
// keep F10 for their menu leave no other way to the pages' confirming key.
uint8_t AltScan(uint8_t c) {
    if (c >= 'a' && c <= 'z') return AltLetterScans[c - 'a'];
    if (c >= 'A' && c <= 'Z') return AltLetterScans[c - 'A'];
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(59 + (c - '1'));
    if (c == '0') return 68;
    if (c == '-') return 130;
    if (c == '=') return 131;
    return 0;
}

int TildeKey(uint16_t n) {
    switch (n) {
    case 1: case 7: return KeyHome;
    case 2: return KeyIns;
    case 3: return KeyDel;
    case 4: case 8: return KeyEnd;
    case 5: return KeyPgUp;
    case 6: return KeyPgDn;
    }
    if (n >= 11 && n <= 15) return KeyF1 + (n - 11);
    if (n >= 17 && n <= 21) return KeyF1 + 5 + (n - 17);
    return -1;   // F11, F12 and the rest: nothing through function 07h either
}

int FinalKey(uint8_t final) {
    switch (final) {
    case 'A': return KeyUp;
    case 'B': return KeyDown;
    case 'C': return KeyRight;
    case 'D': return KeyLeft;
    case 'H': return KeyHome;
    case 'F': return KeyEnd;
    case 'P': case 'Q': case 'R': case 'S': return KeyF1 + (final - 'P');
    }
    return -1;
}

// A complete CSI or SS3 sequence: parameters, then the final byte.
bool DecodeSequence(uint8_t kind, const uint8_t* p, uint8_t n, uint8_t final, uint8_t& scan) {
    uint16_t num[2] = {0, 0};
    uint8_t k = 0;
    for (uint8_t i = 0; i < n; ++i) {
        if (p[i] >= '0' && p[i] <= '9') {
            if (num[k] < 1000) num[k] = static_cast<uint16_t>(num[k] * 10 + (p[i] - '0'));
        } else if (p[i] == ';' && k == 0) {
            k = 1;
        } else {
            return false;   // private markers, intermediates: nothing we know
        }
    }
    if (kind == '[' && final == 'Z' && n == 0) {   // Shift+Tab
        scan = 15;
        return true;
    }
    int key = final == '~' && kind == '[' ? TildeKey(num[0]) : FinalKey(final);
    if (key < 0) return false;
    // xterm's old SS3 form carries the modifier alone: ESC O 5 P.
    uint16_t mod = num[1] ? num[1] : (kind == 'O' ? num[0] : 1);
    uint16_t bits = mod > 0 ? static_cast<uint16_t>(mod - 1) : 0;   // 1 Shift, 2 Alt, 4 Ctrl
    if (key < KeyHome) {
        uint8_t base = bits & 2 ? 104 : bits & 4 ? 94 : bits & 1 ? 84 : 59;
        scan = static_cast<uint8_t>(base + key);
        return true;
    }
    if (bits & 2) return false;
    scan = EditScans[key - KeyHome][bits & 4 ? 1 : 0];
    return scan != 0;
}

// Valid UTF-8 becomes its code page 437 byte; a byte that is not valid UTF-8
// stands for itself, as from an 8-bit terminal.
Outcome ParseUtf8(const uint8_t* b, uint8_t n, bool settled, uint8_t& ch, uint8_t& used) {
    uint8_t c = b[0], len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return Got;
    for (uint8_t i = 1; i < len; ++i) {
        if (i >= n) return settled ? Got : More;
        if ((b[i] & 0xC0) != 0x80) return Got;
        cp = cp << 6 | (b[i] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return Got;
    used = len;
    int16_t byte = Cp437FromUnicode(cp);
    if (byte < 0x80) return Dropped;   // no such key: the control glyphs are not typed
    ch = static_cast<uint8_t>(byte);
    return Got;
}

// A terminal sends Alt and a key as ESC and that key's byte(s); b starts at the key.
Outcome ParseAlt(const uint8_t* b, uint8_t n, bool settled, uint8_t& ch, uint8_t& scan,
                 uint8_t& used) {
    if (b[0] >= 0x80) {   // Alt with a non-ASCII character: no such PC key
        uint8_t c, len = 1;
        if (ParseUtf8(b, n, settled, c, len) == More) return More;
        used = static_cast<uint8_t>(1 + len);
        return Dropped;
    }
    used = 2;
    scan = AltScan(b[0]);
    if (scan == 0) return Dropped;
    ch = 0;
    return Got;
}

Outcome ParseEscape(const uint8_t* b, uint8_t n, bool settled, bool fromPipe, uint8_t& ch,
                    uint8_t& scan, uint8_t& used) {
    if (n < 2) {
        if (!settled) return More;
        return Got;   // the Esc key
    }
    uint8_t kind = b[1];
    if (kind != '[' && kind != 'O') {
        // From a pipe, or before another Esc: Esc, and that byte starts the next key.
        if (fromPipe || kind == 0x1B) return Got;
        // At a terminal, Alt with Enter, Tab, Backspace or a Ctrl key: no key the pages know.
        if (kind < 0x20) {
            used = 2;
            return Dropped;
        }
        return ParseAlt(b + 1, static_cast<uint8_t>(n - 1), settled, ch, scan, used);
    }
    // From a pipe, ESC O and a letter that ends no key are Esc, then O and the letter.
    if (fromPipe && kind == 'O') {
        if (n == 2 && settled) return Got;
        if (n > 2 && b[2] >= 0x40 && b[2] <= 0x7E && FinalKey(b[2]) < 0) return Got;
    }
    uint8_t i = 2;
    if (kind == '[' && n > 2 && b[2] == 'M') {   // a mouse report: ESC [ M and three bytes
        if (n < 6 && !settled) return More;
        used = n < 6 ? n : 6;
        return Dropped;
    }
    if (kind == '[' && n > 2 && b[2] == '[') {   // Linux console F1-F5: ESC [ [ A..E
        if (n < 4) {
            if (!settled) return More;
            used = n;
            return Dropped;
        }
        used = 4;
        if (b[3] < 'A' || b[3] > 'E') return Dropped;
        ch = 0;
        scan = static_cast<uint8_t>(59 + (b[3] - 'A'));
        return Got;
    }
    while (i < n && b[i] >= 0x20 && b[i] <= 0x3F) ++i;
    if (i == n) {
        if (!settled) return More;
        if (n == 2 && kind == 'O' && !fromPipe) return ParseAlt(b + 1, 1, true, ch, scan, used);
        used = n;
        return Dropped;
    }
    if (b[i] < 0x40 || b[i] > 0x7E) {   // broken off: that byte starts afresh
        used = i;
        return Dropped;
    }
    used = static_cast<uint8_t>(i + 1);
    if (!DecodeSequence(kind, b + 2, static_cast<uint8_t>(i - 2), b[i], scan)) return Dropped;
    ch = 0;
    return Got;
}

Outcome ParseOne(const uint8_t* b, uint8_t n, bool settled, bool fromPipe, uint8_t& ch,
                 uint8_t& scan, uint8_t& used) {
    ch = b[0];
    scan = 0;
    used = 1;
    if (ch == 0x1B) return ParseEscape(b, n, settled, fromPipe, ch, scan, used);
    if (ch == 0x7F) ch = 8;   // the Backspace key of most terminals
    else if (ch == 0) scan = 3;   // Ctrl+@, as the BIOS reports it
    else if (ch >= 0x80) return ParseUtf8(b, n, settled, ch, used);
    return Got;
}

void Take(KeyParser& kp, uint8_t n) {
    for (uint8_t i = n; i < kp.count; ++i) kp.bytes[i - n] = kp.bytes[i];
    kp.count = static_cast<uint8_t>(kp.count - n);
}

}  // namespace

void KeyParserClear(KeyParser& kp) {
    kp.count = 0;
    kp.skipping = false;
    kp.fromPipe = false;
}

size_t KeyParserFeed(KeyParser& kp, const uint8_t* p, size_t n) {
    size_t room = KeyParserSize - kp.count;
    if (n > room) n = room;
    for (size_t i = 0; i < n; ++i) kp.bytes[kp.count++] = p[i];
    return n;
}

bool KeyParserNext(KeyParser& kp, bool settled, uint8_t& ch, uint8_t& scan) {
    for (;;) {
        if (kp.skipping) {
            uint8_t i = 0;
            while (i < kp.count && (kp.bytes[i] < 0x40 || kp.bytes[i] > 0x7E)) ++i;
            if (i < kp.count) {
                kp.skipping = false;
                ++i;
            }
            Take(kp, i);
        }
        if (kp.count == 0) return false;
        uint8_t used;
        Outcome r = ParseOne(kp.bytes, kp.count, settled, kp.fromPipe, ch, scan, used);
        if (r == More) {
            if (kp.count < KeyParserSize) return false;
            kp.count = 0;   // a sequence longer than any key: drop it to its end
            kp.skipping = true;
            continue;
        }
        Take(kp, used);
        if (r == Got) return true;
    }
}

bool KeyParserPartial(const KeyParser& kp) { return kp.count > 0; }
