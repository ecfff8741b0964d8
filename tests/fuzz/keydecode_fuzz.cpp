// The terminal key decoder over arbitrary bytes: the keys must not depend on
// how reads split the bytes, each key has the form DOS function 07h gives,
// and once the input has settled nothing is left half-read.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "platform/host/keydecode.h"

namespace {

struct Key {
    uint8_t ch, scan;
    bool operator==(const Key& o) const { return ch == o.ch && scan == o.scan; }
};

void Fail(const char* what) {
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
}

// Feeds the bytes in pieces of the given lengths (cycled), taking every key
// the parser has complete after each piece, then settles.
std::vector<Key> Decode(const uint8_t* p, size_t n, const uint8_t* cuts, size_t cutCount) {
    KeyParser kp;
    KeyParserClear(kp);
    std::vector<Key> keys;
    Key k;
    size_t i = 0, c = 0;
    while (i < n) {
        size_t piece = cutCount ? 1 + cuts[c++ % cutCount] % 16 : n - i;
        if (piece > n - i) piece = n - i;
        while (piece > 0) {
            size_t took = KeyParserFeed(kp, p + i, piece);
            i += took;
            piece -= took;
            while (KeyParserNext(kp, false, k.ch, k.scan)) keys.push_back(k);
            if (took == 0) Fail("the parser is full and gives no key");
        }
    }
    while (KeyParserNext(kp, true, k.ch, k.scan)) keys.push_back(k);
    if (KeyParserPartial(kp)) Fail("bytes left over after the input settled");
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t cutCount = data[0] % 8;
    if (size < 1 + cutCount) return 0;
    const uint8_t* cuts = data + 1;
    const uint8_t* bytes = cuts + cutCount;
    const size_t n = size - 1 - cutCount;

    const std::vector<Key> whole = Decode(bytes, n, nullptr, 0);
    const std::vector<Key> split = Decode(bytes, n, cuts, cutCount);
    const std::vector<Key> single = Decode(bytes, n, reinterpret_cast<const uint8_t*>(""), 1);
    if (!(whole == split) || !(whole == single)) Fail("the keys depend on how the bytes were split");
    if (whole.size() > n) Fail("more keys than bytes");
    for (const Key& k : whole)
        if ((k.ch == 0) == (k.scan == 0)) Fail("a key is neither a character nor a scan code");
    return 0;
}
