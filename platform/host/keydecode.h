// Turns the bytes a terminal (or an answers file) sends into keys in the form
// DOS function 07h gives them: a character, or 0 and then a scan code.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum { KeyParserSize = 64 };

struct KeyParser {
    uint8_t bytes[KeyParserSize];   // received, not yet taken
    uint8_t count;
    bool skipping;   // inside an over-long sequence: dropping bytes up to its final byte
    // Bytes from a pipe or a file have no pauses to tell Esc from Alt: there ESC
    // and a byte that cannot continue a sequence are the Esc key, then that byte.
    // Otherwise (a terminal) they are Alt and that key. KeyParserClear sets false.
    bool fromPipe;
};

void KeyParserClear(KeyParser& kp);
// Takes as many bytes as there is room for; returns how many it took.
size_t KeyParserFeed(KeyParser& kp, const uint8_t* p, size_t n);
// The next key, when the bytes so far make one (scan is 0 for a character).
// With settled (nothing more is coming soon) a partial sequence is resolved:
// a lone Esc is the Esc key, anything else is dropped.
bool KeyParserNext(KeyParser& kp, bool settled, uint8_t& ch, uint8_t& scan);
// Bytes are held back waiting for the rest of a sequence.
bool KeyParserPartial(const KeyParser& kp);
