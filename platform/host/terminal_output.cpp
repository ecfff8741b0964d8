// Owns the terminal's state record, and the writes that go out whole.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/host/cp437.h"
#include "platform/host/terminal_state.h"

// The one state record the terminal code shares, with writes that repeat until the buffer is gone;
// an error other than EAGAIN or EINTR drops the rest.
TerminalState Term;

void TermWriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && errno == EAGAIN) {
            // Full for now: wait up to 100 ms for room, then try again.
            pollfd pf = {fd, POLLOUT, 0};
            poll(&pf, 1, 100);
        } else if (w < 0 && errno != EINTR) {
            return;
        }
    }
}

// Returns the new end and writes no closing zero, so calls chain.
char* TermPut(char* o, const char* z) {
    while (*z) *o++ = *z++;
    return o;
}

uint8_t TermPlainGlyph(uint8_t ch, char* out) {
    if (Term.shown.charset == CharsetUtf8) return Cp437ToUtf8(ch, out);
    *out = static_cast<char>(Cp437SevenBit(ch, false));
    return 1;
}
