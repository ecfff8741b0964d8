#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/keydecode.h"
#include "platform/host/terminal.h"
#include "platform/host/video.h"
#include "platform/keyring.h"

namespace {

enum Source { NoKeys, GivenKeys, PipedKeys, TerminalKeys };

enum {
    EscapeWaitMs = 30,   // a lone Esc is the Esc key once this long passes without more
    RepeatWaitMs = 20,   // key-waiting tests after the first sleep this long at most
    IdleWaitMs = 250,    // a read with nothing typed wakes this often
    PatientTests = 8,    // empty key-waiting tests before a pipe's next key comes
};

Source KeySource;
KeyParser Parser;
uint8_t* Given;
size_t GivenSize, GivenUsed;
bool Ended;              // the source has nothing more
uint8_t EmptyTests;      // key-waiting tests in a row that found nothing
int16_t SecondHalf = -1;   // the scan code function 07h still owes after a 0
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

// Reads what the terminal has typed, waiting up to waitMs for the first byte;
// with mayWait it also waits out a partial sequence to see if it is a lone Esc.
void Pump(int waitMs, bool mayWait) {
    int fd = TerminalInputFd();
    if (fd < 0) return;
    for (;;) {
        PushKeys(false);
        if (RingFull()) return;
        int timeout = waitMs;
        if (KeyParserPartial(Parser)) {
            long left = EscapeWaitMs - (TerminalNowMs() - LastInputMs);
            if (left <= 0) {
                PushKeys(true);
                continue;
            }
            if (mayWait && left > timeout) timeout = static_cast<int>(left);
        }
        pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, timeout);
        waitMs = 0;
        if (r < 0) return;   // a signal, most likely a resize: let the caller look
        if (r == 0) {
            if (mayWait && KeyParserPartial(Parser)) continue;
            return;
        }
        uint8_t buf[KeyParserSize];
        ssize_t n = read(fd, buf, KeyParserSize - Parser.count);
        if (n > 0) {
            KeyParserFeed(Parser, buf, static_cast<size_t>(n));
            LastInputMs = TerminalNowMs();
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        Ended = true;   // the terminal hung up
        PushKeys(true);
        return;
    }
}

// Sleeps at most ms; the signal of a resize (or a continue) ends it early.
void WaitForResize(int ms) { poll(nullptr, 0, ms); }

// Reads what the terminal has typed straight into the parser's bytes,
// waiting up to waitMs for the first; how many came (0 for none).
ssize_t ReadTyped(int waitMs) {
    uint8_t& count = Parser.count;
    pollfd p = {TerminalInputFd(), POLLIN, 0};
    if (count == KeyParserSize || poll(&p, 1, waitMs) <= 0) return 0;
    ssize_t n = read(p.fd, Parser.bytes + count, KeyParserSize - count);
    if (n == 0) Ended = true;   // the terminal hung up
    if (n <= 0) return 0;
    count = static_cast<uint8_t>(count + n);
    LastInputMs = TerminalNowMs();
    return n;
}

// While the notice hides the page, typed bytes are only looked at: Ctrl+C,
// or an Esc with nothing after it, ends the run as a cancel; the rest wait
// undecoded for the page. (No sequence or UTF-8 character holds these bytes.)
void Hold(int waitMs) {
    uint8_t count = Parser.count;
    if (count == KeyParserSize) {
        WaitForResize(waitMs);   // the rest waits in the terminal
        return;
    }
    bool escLast = count > 0 && Parser.bytes[count - 1] == 0x1B;
    if (ReadTyped(escLast ? EscapeWaitMs : waitMs) == 0 && escLast) TerminalCancel();
    for (; count < Parser.count; ++count)
        if (Parser.bytes[count] == 3) TerminalCancel();
}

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

// The next key of a pipe or of HostSetKeys, into the ring; false at the end.
bool FeedOne() {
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

}  // namespace

void KeyboardStart() {
    HostKeyboardReset();
    KeySource = isatty(0) ? TerminalKeys : PipedKeys;
    Parser.fromPipe = KeySource == PipedKeys;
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

void KeyboardPoll() {
    if (KeySource == TerminalKeys && !TerminalKeysHeld()) Pump(0, false);
}

void HostKeyboardReset() {
    GivenSize = GivenUsed = 0;   // HostSetKeys frees the copy when it makes the next
    KeySource = NoKeys;
    KeyParserClear(Parser);
    Ended = false;
    EmptyTests = 0;
    SecondHalf = -1;
    SetBiosDataWord(RingHeadWord, RingStart);
    SetBiosDataWord(RingTailWord, RingStart);
}

void HostSetKeys(const void* bytes, size_t n) {
    HostKeyboardReset();
    free(Given);
    Given = static_cast<uint8_t*>(malloc(n ? n : 1));
    if (Given) memcpy(Given, bytes, n);
    GivenSize = Given ? n : 0;
    KeySource = GivenKeys;
    Parser.fromPipe = true;
}

// A pipe hands its keys over like a patient typist: a "discard typeahead"
// loop finds nothing, a "wait for any key" loop gets its key after a while.
bool BiosKeyWaiting() {
    TerminalFlush();
    if (KeySource == TerminalKeys) {
        TerminalRaw();
        if (TerminalKeysHeld()) {   // no key until the page can be seen
            Hold(EmptyTests ? RepeatWaitMs : 0);
            EmptyTests = 1;
            return false;
        }
        Pump(EmptyTests ? RepeatWaitMs : 0, true);
    }
    if (!RingEmpty()) {
        EmptyTests = 0;
        return true;
    }
    TerminalShot();
    if (EmptyTests < 255) ++EmptyTests;
    if (EmptyTests < PatientTests) return false;
    if (KeySource == TerminalKeys) {
        if (Ended) TerminalOutOfKeys();
        return false;
    }
    EmptyTests = 0;
    if (!FeedOne()) TerminalOutOfKeys();
    return true;
}

uint8_t DosReadConsole() {
    EmptyTests = 0;
    if (SecondHalf >= 0) {
        uint8_t scan = static_cast<uint8_t>(SecondHalf);
        SecondHalf = -1;
        return scan;
    }
    TerminalFlush();
    if (RingEmpty()) TerminalShot();
    if (KeySource == TerminalKeys) {
        TerminalRaw();
        while (RingEmpty() || TerminalKeysHeld()) {
            if (Ended) TerminalOutOfKeys();
            if (TerminalKeysHeld()) Hold(IdleWaitMs);
            else Pump(IdleWaitMs, true);
            TerminalFlush();   // a resize wants its repaint while we wait
        }
    } else if (RingEmpty() && !FeedOne()) {
        TerminalOutOfKeys();
    }
    uint8_t ch, scan;
    RingPop(ch, scan);
    if (ch == 0) SecondHalf = scan;
    return ch;
}
