#include "platform/host/keyboard.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/bios.h"
#include "platform/host/clock.h"
#include "platform/host/keydecode.h"
#include "platform/keyring.h"

namespace {

enum Source { NoKeys, GivenKeys, PipedKeys, TerminalKeys };

Source KeySource;
int KeyFd = -1;          // the terminal the keys come from
KeyParser Parser;
uint8_t* Given;
size_t GivenSize, GivenUsed;
bool Ended;              // the source has nothing more
long LastInputMs;

// Keys the parser has complete go into the ring, only as many as it has room
// for: a burst from the terminal (a paste, quick typing) is keys the program
// would have taken one by one, so the rest waits in the parser and the
// terminal instead of being dropped.
bool RingFull() { return RingCount() >= (RingEnd - RingStart) / 2 - 1; }

void PushKeys(bool settled) {
    uint8_t ch, scan;
    while (!RingFull() && KeyParserNext(Parser, settled, ch, scan)) RingPush(ch, scan);
}

// Sleeps at most ms; the signal of a resize (or a continue) ends it early.
void WaitForResize(int ms) { poll(nullptr, 0, ms); }

// Reads what the terminal has typed straight into the parser's bytes,
// waiting up to waitMs for the first; how many came (0 for none).
ssize_t ReadTyped(int waitMs) {
    uint8_t& count = Parser.count;
    pollfd p = {KeyFd, POLLIN, 0};
    if (count == KeyParserSize || poll(&p, 1, waitMs) <= 0) return 0;
    ssize_t n = read(p.fd, Parser.bytes + count, KeyParserSize - count);
    if (n == 0) Ended = true;   // the terminal hung up
    if (n <= 0) return 0;
    count = static_cast<uint8_t>(count + n);
    LastInputMs = NowMs();
    return n;
}

// A Ctrl+C among the bytes read, from `at` on. (No sequence or UTF-8
// character holds that byte.)
bool CtrlCFrom(uint8_t at) {
    for (; at < Parser.count; ++at)
        if (Parser.bytes[at] == 3) return true;
    return false;
}

// More bytes of a pipe or of the given keys for the parser.
void Refill() {
    uint8_t buf[KeyParserSize];
    size_t room = KeyParserSize - Parser.count;
    if (KeySource == GivenKeys) {
        size_t n = GivenSize - GivenUsed;
        if (n > room) n = room;
        KeyParserFeed(Parser, Given + GivenUsed, n);
        GivenUsed += n;
        Ended = n == 0;
    } else if (KeySource == PipedKeys) {
        ssize_t n = read(0, buf, room);
        if (n > 0) KeyParserFeed(Parser, buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) Ended = true;
    } else {
        Ended = true;
    }
}

}  // namespace

void KeyboardReset() {
    GivenSize = GivenUsed = 0;   // KeyboardGive frees the copy when it makes the next
    KeySource = NoKeys;
    KeyParserClear(Parser);
    Ended = false;
    SetBiosDataWord(RingHeadWord, RingStart);
    SetBiosDataWord(RingTailWord, RingStart);
}

void KeyboardStart(int terminalFd) {
    KeyboardReset();
    KeyFd = terminalFd;
    KeySource = terminalFd >= 0 ? TerminalKeys : PipedKeys;
    Parser.fromPipe = KeySource == PipedKeys;
}

void KeyboardGive(const void* bytes, size_t n) {
    KeyboardReset();
    free(Given);
    Given = static_cast<uint8_t*>(malloc(n ? n : 1));
    if (Given) memcpy(Given, bytes, n);
    GivenSize = Given ? n : 0;
    KeySource = GivenKeys;
    Parser.fromPipe = true;
}

bool KeyboardAtTerminal() { return KeySource == TerminalKeys; }

bool KeyboardEnded() { return Ended; }

void KeyboardPump(int waitMs, bool mayWait) {
    if (KeySource != TerminalKeys) return;
    for (;;) {
        PushKeys(false);
        if (RingFull()) return;
        int timeout = waitMs;
        bool partial = KeyParserPartial(Parser);
        if (partial) {
            long left = EscapeWaitMs - (NowMs() - LastInputMs);
            if (left <= 0) {
                PushKeys(true);
                continue;
            }
            if (mayWait && left > timeout) timeout = static_cast<int>(left);
        }
        waitMs = 0;
        if (ReadTyped(timeout) > 0) continue;
        if (Ended) {
            PushKeys(true);
            return;
        }
        // Nothing came (or a signal, most likely a resize: the caller looks).
        if (!mayWait || !partial) return;
    }
}

// While the notice hides the page, typed bytes are only looked at: Ctrl+C,
// or an Esc with nothing after it, is the way out; the rest wait undecoded
// for the page.
bool KeyboardHold(int waitMs) {
    uint8_t count = Parser.count;
    if (count == KeyParserSize) {
        WaitForResize(waitMs);   // the rest waits in the terminal
        return false;
    }
    bool escLast = count > 0 && Parser.bytes[count - 1] == 0x1B;
    if (ReadTyped(escLast ? EscapeWaitMs : waitMs) == 0 && escLast) return true;
    return CtrlCFrom(count);
}

bool KeyboardBreakTyped() {
    if (KeySource != TerminalKeys) return false;
    ReadTyped(0);
    return CtrlCFrom(0);
}

bool KeyboardFeedOne() {
    uint8_t ch, scan;
    for (;;) {
        if (KeyParserNext(Parser, Ended, ch, scan)) {
            RingPush(ch, scan);
            return true;
        }
        if (Ended) return false;
        Refill();
    }
}

// Keys typed while a child program ran waited in the terminal under the
// shell's modes, where Enter arrives as a line feed. They go into the ring
// now, as the BIOS would have put them there meanwhile.
void KeyboardAfterChild(bool enterAsLineFeed) {
    if (KeySource != TerminalKeys) return;
    for (ssize_t n; (n = ReadTyped(0)) > 0;)
        for (uint8_t* b = Parser.bytes + Parser.count - n; n > 0; --n, ++b)
            if (enterAsLineFeed && *b == '\n') *b = '\r';
    PushKeys(false);
}
