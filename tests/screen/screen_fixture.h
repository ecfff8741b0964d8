// A blank emulated machine for each screen test, and readers of what the
// screen memory holds.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "platform/host/host.h"
#include "platform/kit.h"
#include "screen/cells.h"

// Starts the machine with the given equipment word (0x30: monochrome).
inline void StartMachine(uint16_t equipment = 0x20) {
    HostReset();
    HostSetEquipment(equipment);
    KitStart();
    DetectDisplay();
}

struct ScreenTest : ::testing::Test {
    void SetUp() override { StartMachine(); }
};

inline std::string Chars(int row, int column, int n) {
    const uint8_t* s = HostScreen(ScreenSegment);
    std::string r;
    for (int i = 0; i < n; ++i) r += static_cast<char>(s[(row * 80 + column + i) * 2]);
    return r;
}

inline uint8_t Attr(int row, int column) {
    return HostScreen(ScreenSegment)[(row * 80 + column) * 2 + 1];
}

// True when cells [column, column + n) of a row all carry attr.
inline bool AllAttr(int row, int column, int n, uint8_t attr) {
    for (int i = 0; i < n; ++i)
        if (Attr(row, column + i) != attr) return false;
    return true;
}

// Every cell '#' in attribute 0x4F, so that untouched cells show.
inline void Scribble() {
    Text row;
    row.len = 80;
    for (int i = 0; i < 80; ++i) row.c[i] = '#';
    for (uint8_t r = 0; r < 25; ++r) PutText(row, r, 0, 0x4F);
}

inline Text T(const std::string& s) {
    return TextOfBytes(reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint16_t>(s.size()));
}

inline std::string S(const Text& t) { return std::string(reinterpret_cast<const char*>(t.c), t.len); }
