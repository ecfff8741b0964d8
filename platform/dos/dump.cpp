// Test build only: the screen memory, cursor and a reason written to
// <VTDUMP>Snnnn.SCR at every moment the program waits for a key and at exit,
// so a test outside the emulator can see each page and knows when to type.
// File: 4000 bytes of cells, then kind ('K' key read, 'W' waiting test,
// 'X' exit), cursor row, column, start and end scan line, exit code, the
// deepest the stack has gone so far (a word, in bytes), and the keys waiting
// in the BIOS ring (character, scan code) from head to tail.
#ifdef VT_SCREEN_DUMP
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/dos/extra.h"
#include "platform/dos/regs.h"
#include "platform/keyring.h"

// A loop that discards typed-ahead keys tests once and moves on; one that
// waits for a key keeps testing. This many empty tests in a row mean waiting.
enum { WaitPolls = 16 };
enum { BiosCursorPos = 0x50, BiosCursorShape = 0x60 };   // page 0, in segment 40h

extern "C" uint8_t _bss_end[], _stack_top[];   // link.ld; start.S fills between with A5h

static uint16_t StackUsed() {
    const uint8_t* p = _bss_end;
    while (p < _stack_top && *p == 0xA5) ++p;
    return static_cast<uint16_t>(_stack_top - p);
}

static uint16_t DumpCount;
static uint8_t IdlePolls;
static bool ScanPending;   // the last 07h read gave 0: the scan code follows

static bool RawKeyWaiting() {
    bool none;
    uint16_t ax = 0x0100;
    asm volatile("int $0x16" : "=@ccz"(none), "+a"(ax) : : "memory");
    return !none;
}

static void Dump(uint8_t kind, uint8_t code) {
    Text name;
    DosGetEnv("VTDUMP", name);
    if (name.len == 0) return;
    ++DumpCount;
    TextAddChar(name, 'S');
    for (uint16_t div = 1000; div; div = static_cast<uint16_t>(div / 10))
        TextAddChar(name, static_cast<uint8_t>('0' + DumpCount / div % 10));
    TextAddZ(name, ".SCR");
    int16_t h = DosCreate(name);
    if (h < 0) return;
    uint16_t seg = (BiosEquipment() & 0x30) == 0x30 ? 0xB000 : 0xB800;
    uint8_t row[160];
    for (uint16_t r = 0; r < 25; ++r) {
        for (uint16_t i = 0; i < 160; ++i) row[i] = VideoPeek(seg, static_cast<uint16_t>(r * 160 + i));
        DosWrite(h, 160, row);
    }
    uint16_t pos = BiosDataWord(BiosCursorPos), shape = BiosDataWord(BiosCursorShape);
    uint8_t tail[6] = {kind, static_cast<uint8_t>(pos >> 8), static_cast<uint8_t>(pos),
                       static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape), code};
    DosWrite(h, 6, tail);
    uint16_t used = StackUsed();
    DosWrite(h, 2, &used);
    for (uint16_t at = BiosDataWord(RingHeadWord); at != BiosDataWord(RingTailWord);) {
        uint16_t key = BiosDataWord(at);
        DosWrite(h, 2, &key);
        at = static_cast<uint16_t>(at + 2 >= RingEnd ? RingStart : at + 2);
    }
    DosClose(h);
}

void DumpOnKeyTest(bool waiting) {
    if (waiting) {
        IdlePolls = 0;
    } else if (IdlePolls < WaitPolls && ++IdlePolls == WaitPolls) {
        Dump('W', 0);
    }
}

void DumpBeforeKeyRead() {
    IdlePolls = 0;
    if (ScanPending) return;   // DOS holds the scan code; nothing to wait for
    if (!RawKeyWaiting()) Dump('K', 0);
}

void DumpAfterKeyRead(uint8_t ch) { ScanPending = !ScanPending && ch == 0; }

void DumpAtExit(uint8_t code) { Dump('X', code); }
#endif
