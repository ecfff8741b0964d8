#include "platform/host/say.h"

#include <string.h>
#include <unistd.h>

void HostSay(const char* text) { (void)!write(2, text, strlen(text)); }

char* PutHex(char* o, uint8_t v) {
    static const char digits[] = "0123456789ABCDEF";
    *o++ = digits[v >> 4];
    *o++ = digits[v & 15];
    return o;
}

// The one rule: a control byte becomes \xHH, anything else stays.
static size_t EscapeByte(unsigned char c, char* out) {
    if (c >= 0x20 && (c < 0x7F || c > 0x9F)) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    out[0] = '\\';
    out[1] = 'x';
    PutHex(out + 2, c);
    return 4;
}

size_t EscapeValue(const char* value, size_t n, char* out, size_t room) {
    size_t k = 0;
    for (size_t i = 0; i < n && k + 4 <= room; ++i) k += EscapeByte(static_cast<unsigned char>(value[i]), out + k);
    return k;
}

// A byte at a time: these lines are few, and this keeps the image small.
void HostSayValue(const char* value, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char out[4];
        (void)!write(2, out, EscapeByte(static_cast<unsigned char>(value[i]), out));
    }
}

void HostSayValueZ(const char* value) { HostSayValue(value, strlen(value)); }
