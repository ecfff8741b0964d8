/*
 * Checks the release checksum, the hex readers and the payload name table against values worked
 * out independently. The checksum tests build up: known results for single steps, then the lookup
 * table against a bit-by-bit division, then LaneBlock against a plain loop over CrcStep.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "release/crc.h"
#include "release/image.h"
#include "release/integrity.h"
#include "release/layout.h"

namespace {

// Folds the bytes in order into the start value; an empty string returns it unchanged.
uint16_t Crc(uint16_t start, const char* s) {
    uint16_t acc = start;
    for (size_t i = 0; s[i]; ++i) acc = CrcStep(acc, static_cast<uint8_t>(s[i]));
    return acc;
}

TEST(Crc, PublishedCheckValues) {
    EXPECT_EQ(Crc(0x0000, "123456789"), 0x31C3);   // CRC-16/XMODEM
    EXPECT_EQ(Crc(0xFFFF, "123456789"), 0x29B1);   // CRC-16/CCITT-FALSE
    EXPECT_EQ(Crc(0x1D0F, "123456789"), 0xE5CC);   // CRC-16/AUG-CCITT
    EXPECT_EQ(Crc(0x1234, ""), 0x1234);
}

TEST(Crc, TableIsTheBitwiseRemainder) {
    MakeCrcTable();
    for (int i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i << 8);
        // Entry 1 starts as 0x0100; seven shifts bring it to 0x8000, and the eighth drops that bit
        // and leaves 0x1021. The cast discards what is shifted past 16 bits.
        for (int b = 0; b < 8; ++b) c = static_cast<uint16_t>(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
        ASSERT_EQ(CrcTable[i], c) << i;
    }
}

TEST(Crc, LaneBlockSkipsByPositionAndMasksOnce) {
    uint8_t block[600];
    for (int i = 0; i < 600; ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    struct Case {
        uint8_t skip;
        uint16_t n;
    } cases[] = {{0, 600}, {1, 600}, {0x5A, 600}, {0xFF, 600}, {0, 0}, {1, 1}, {0, 256}};
    for (const Case& c : cases) {
        uint16_t want = 0xC6A5;
        // Positions count from 1 and only their low byte is compared: skip 1 leaves out bytes 1,
        // 257 and 513, skip 0 leaves out 256 and 512. With n = 0, or n = 1 and skip 1, no byte is
        // folded in and the result is just 0xC6A5 ^ 0x3C69 = 0xFACC.
        for (int p = 1; p <= c.n; ++p)
            if (p % 256 != c.skip) want = CrcStep(want, block[p - 1]);
        EXPECT_EQ(LaneBlock(0xC6A5, c.skip, 0x3C69, block, c.n), want ^ 0x3C69) << int(c.skip) << " " << c.n;
    }
}

TEST(Hex, Readers) {
    struct Case {
        const char* text;
        int32_t asLong;
        uint16_t asWord;
    } cases[] = {
        {"", 0, 0},
        {"0", 0, 0},
        {"9", 9, 9},
        {"A", 10, 10},
        {"f", 15, 15},
        {"1d0F", 0x1D0F, 0x1D0F},
        {"FFFF", 0xFFFF, 0xFFFF},
        {"10002", 0x10002, 0x0002},   // the word keeps the low 16 bits
        {"G", 16, 16},                // nothing is rejected
        {" ", -16, static_cast<uint16_t>(-16)},
        {"z", 35, 35},
        {"FFFFFFFF", -1, 0xFFFF},
        {"100000000", 0, 0},          // wraps in 32 bits
    };
    // Each digit is added to 16 times the value so far, without a range check: a space is 32 - 48
    // = -16, and 'z' counts as 'Z', 90 - 55 = 35.
    for (const Case& c : cases) {
        Text t = TextOf(c.text);
        EXPECT_EQ(HexToLong(t), c.asLong) << '"' << c.text << '"';
        EXPECT_EQ(HexToWord(t), c.asWord) << '"' << c.text << '"';
    }
    EXPECT_EQ(HexDigit('@'), 9);    // above '9', so minus 55 although not a letter
    EXPECT_EQ(HexDigit(':'), 3);
    EXPECT_EQ(HexDigit('/'), -1);
    EXPECT_EQ(HexDigit(0xE0), 0xE0 - 55);
}

TEST(Layout, PayloadNamesAreLengthPrefixedAndZeroPadded) {
    const char* names[EntryCount] = {"VT.EXE",      "VTUTIL.EXE",  "VT01.170",   "VT02.170",   "VT03.170",
                                     "VT04.170",    "VT05.170",    "X00.EXE",    "SAMPLES.ZIP", "SAMPLES.LST",
                                     "EXTRAS.ZIP",  "EXTRAS.LST",  "READ.ME",    "HISTORY.TXT", "VT.HLP",
                                     "VT.HLX",      "VTLANG.DAT",  "VTMODEM.DAT"};
    for (int i = 0; i < EntryCount; ++i) {
        // For "VT.EXE" the slot is the byte 6, the six characters, then zeros to the end.
        // PayloadName numbers the entries from 1, hence i + 1 below.
        const uint8_t* slot = PayloadNames[i];
        const size_t n = strlen(names[i]);
        EXPECT_EQ(slot[0], n) << names[i];
        EXPECT_EQ(memcmp(slot + 1, names[i], n), 0) << names[i];
        for (size_t k = n + 1; k < NameSlotSize; ++k) EXPECT_EQ(slot[k], 0) << names[i];
        EXPECT_TRUE(TextIsZ(PayloadName(static_cast<uint8_t>(i + 1)), names[i]));
    }
}

}  // namespace
