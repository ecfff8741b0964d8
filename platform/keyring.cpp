#include "platform/keyring.h"
#include "platform/bios.h"

// Head and tail hold offsets into segment 40h; the ring is empty when they
// are equal, so one slot is always left free.
static uint16_t NextSlot(uint16_t slot) {
    slot = static_cast<uint16_t>(slot + 2);
    return slot >= RingEnd ? static_cast<uint16_t>(RingStart) : slot;
}

bool RingEmpty() { return BiosDataWord(RingHeadWord) == BiosDataWord(RingTailWord); }

// The keyboard interrupt appends at the same tail: a key it stored between
// the read and the write of the tail would be overwritten, or overwrite this one.
bool RingPush(uint8_t ch, uint8_t scan) {
    const uint16_t flags = BiosHoldInterrupts();
    uint16_t tail = BiosDataWord(RingTailWord);
    uint16_t next = NextSlot(tail);
    const bool room = next != BiosDataWord(RingHeadWord);
    if (room) {
        SetBiosDataWord(tail, static_cast<uint16_t>(ch | (scan << 8)));
        SetBiosDataWord(RingTailWord, next);
    }
    BiosResumeInterrupts(flags);
    return room;
}

bool RingPop(uint8_t& ch, uint8_t& scan) {
    uint16_t head = BiosDataWord(RingHeadWord);
    if (head == BiosDataWord(RingTailWord)) return false;
    uint16_t key = BiosDataWord(head);
    ch = static_cast<uint8_t>(key & 0xFF);
    scan = static_cast<uint8_t>(key >> 8);
    SetBiosDataWord(RingHeadWord, NextSlot(head));
    return true;
}

uint8_t RingCount() {
    uint16_t head = BiosDataWord(RingHeadWord);
    uint16_t tail = BiosDataWord(RingTailWord);
    uint16_t span = tail >= head ? tail - head : (RingEnd - RingStart) - (head - tail);
    return static_cast<uint8_t>(span / 2);
}
