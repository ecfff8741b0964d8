#include "platform/host/say.h"

#include <string.h>
#include <unistd.h>

void HostSay(const char* text) { (void)!write(2, text, strlen(text)); }

static bool IsControl(unsigned char c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

size_t EscapeValue(const char* value, size_t n, char* out, size_t room) {
    size_t k = 0;
    for (size_t i = 0; i < n && k + 4 <= room; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (!IsControl(c)) {
            out[k++] = static_cast<char>(c);
            continue;
        }
        out[k++] = '\\';
        out[k++] = 'x';
        out[k++] = "0123456789ABCDEF"[c >> 4];
        out[k++] = "0123456789ABCDEF"[c & 15];
    }
    return k;
}

// A byte at a time: these lines are few, and this keeps the image small.
void HostSayValue(const char* value, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        char out[4] = {'\\', 'x', "0123456789ABCDEF"[c >> 4], "0123456789ABCDEF"[c & 15]};
        if (IsControl(c)) (void)!write(2, out, 4);
        else (void)!write(2, value + i, 1);
    }
}

void HostSayValueZ(const char* value) { HostSayValue(value, strlen(value)); }
