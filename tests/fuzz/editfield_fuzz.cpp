// EditField over arbitrary key streams, as a terminal or a pipe brings them.
// Input: row, column, width, how many initial characters, those characters,
// then the key bytes. The editor must keep to its field's cells and end; a
// Ctrl+C is the one way out of the page (the cancel).
#include <string.h>

#include "fuzz_rig.h"
#include "tests/support/exits.h"
#include "screen/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint8_t row = data[0] % 25, column = data[1] % 80;
    const uint8_t width = static_cast<uint8_t>(1 + data[2] % (80 - column));
    const bool mono = data[3] & 0x80;
    size_t initial = (data[3] & 0x7F) % (width + 1u);
    data += 4, size -= 4;
    if (initial > size) initial = size;

    rig::Start(mono ? 0x30 : 0x20);
    // Every cell '#' in 4Fh so that a stray write shows, then the field's text.
    Text line;
    line.len = 80;
    memset(line.c, '#', 80);
    for (uint8_t r = 0; r < 25; ++r) PutText(line, r, 0, 0x4F);
    PutText(TextOfBytes(data, static_cast<uint16_t>(initial)), row, column, ColourHighlight);
    const rig::Snapshot before;

    // A final Enter, so that most streams end the editing themselves.
    std::string keys(reinterpret_cast<const char*>(data + initial), size - initial);
    keys += '\r';
    HostSetKeys(keys.data(), keys.size());
    Text text;
    uint8_t key = 0;
    const int code = RunToExit([&] {
        EditField(text, width, row, column, ColourHighlight, key);
        rig::Check(text.len == width, "the text is not as wide as the field");
        const bool ends = key == 13 || key == 14 || key == 25 || key == 27 || (key >= 187 && key <= 196) ||
                          key == 200 || key == 201 || key == 208 || key == 209;
        rig::Check(ends, "editing ended on a key that does not end it");
        for (uint8_t i = 0; i < width; ++i)
            rig::Check(text.c[i] == CellChar(row, static_cast<int16_t>(column + i)), "the text is not the field");
        uint8_t r, c;
        bool visible;
        HostCursor(r, c, visible);
        rig::Check(!visible, "the cursor stays visible after editing");
    });
    // The keys ran out (an over-long sequence swallowed the Enter): exit 200.
    if (code == 0 && keys.find('\3') != std::string::npos) {
        Text first;
        first.len = 32;
        for (uint8_t i = 0; i < first.len; ++i) first.c[i] = CellChar(0, i);
        rig::Check(TextIsZ(first, "Vantrell installation cancelled."), "a Ctrl+C did not cancel");
        return 0;
    }
    rig::Check(before.SameOutside(row, column, width), "a cell outside the field changed");
    return 0;
}
