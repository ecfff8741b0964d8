/*
 * Keeps two 4000-byte screen memories and the 256-byte BIOS data area, and answers BIOS-style
 * calls from them. The kit's cell writes go through VideoPoke, which drops those that change
 * nothing and calls VideoChanged for the shown memory. Which memory is shown is worked out from
 * the equipment word at each call. The cursor and key ring live in BiosData too, so VideoReset has
 * to run before the ring is usable.
 */
#include "platform/bios.h"
#include "platform/host/host.h"
#include "platform/host/video.h"
#include "platform/keyring.h"

uint8_t BiosData[256];
void (*VideoChanged)();

namespace {

uint8_t MonoMemory[ScreenBytes];
uint8_t ColourMemory[ScreenBytes];
uint8_t Border;

// Offsets in the BIOS data area.
enum {
    DataEquipment = 0x10,
    DataVideoMode = 0x49,
    DataColumns = 0x4A,
    DataCursorPos = 0x50,    // page 0: column, then row
    DataCursorType = 0x60,   // end line, then start line
    DataRingStart = 0x80,
    DataRingEnd = 0x82,
    DataLastRow = 0x84,
};

uint8_t* Memory(uint16_t segment) {
    if (segment == MonoSegment) return MonoMemory;
    if (segment == ColourSegment) return ColourMemory;
    return nullptr;
}

}  // namespace

// Low byte first; the offset wraps within the 256 bytes, so a word at FFh takes its high byte from
// 00h.
uint16_t BiosDataWord(uint16_t offset) {
    offset &= 0xFF;
    return static_cast<uint16_t>(BiosData[offset] | BiosData[(offset + 1) & 0xFF] << 8);
}

void SetBiosDataWord(uint16_t offset, uint16_t value) {
    offset &= 0xFF;
    BiosData[offset] = static_cast<uint8_t>(value);
    BiosData[(offset + 1) & 0xFF] = static_cast<uint8_t>(value >> 8);
}

uint16_t BiosEquipment() { return BiosDataWord(DataEquipment); }

// The word goes in first, because VideoMonoShown reads it back to choose mode 7 or 3.
void HostSetEquipment(uint16_t word) {
    SetBiosDataWord(DataEquipment, word);
    BiosData[DataVideoMode] = VideoMonoShown() ? 7 : 3;
}

// Both bits must be set: 0030h is monochrome, 0020h is colour.
bool VideoMonoShown() { return (BiosEquipment() & 0x30) == 0x30; }

const uint8_t* VideoShown() { return VideoMonoShown() ? MonoMemory : ColourMemory; }

// The end line lands in the low byte: start 6, end 7 is stored as 0607h, 07h at 60h and 06h at
// 61h.
void BiosSetCursorType(uint8_t start, uint8_t end) {
    SetBiosDataWord(DataCursorType, static_cast<uint16_t>(end | start << 8));
}

void BiosSetCursorPos(uint8_t row, uint8_t column) {
    SetBiosDataWord(DataCursorPos, static_cast<uint16_t>(column | row << 8));
}

void BiosGetCursorPos(uint8_t& row, uint8_t& column) {
    column = BiosData[DataCursorPos];
    row = BiosData[DataCursorPos + 1];
}

void VideoCursor(uint8_t& row, uint8_t& column, bool& visible) {
    BiosGetCursorPos(row, column);
    uint8_t start = BiosData[DataCursorType + 1], end = BiosData[DataCursorType];
    // Hidden the ways the adapters hide it: start after end, the "off" bit,
    // or a start line below the character cell.
    uint8_t cellLines = VideoMonoShown() ? 14 : 8;
    visible = start <= end && !(start & 0x20) && start < cellLines;
}

// Only the cell's lower lines: the underline that DOS shows.
bool VideoCursorUnderline() { return BiosData[DataCursorType + 1] > (VideoMonoShown() ? 7 : 4); }

void HostCursor(uint8_t& row, uint8_t& column, bool& visible) { VideoCursor(row, column, visible); }

// The border has no counterpart on a terminal; it is only remembered.
void BiosSetBorder(uint8_t colour) { Border = colour; }

uint8_t VideoPeek(uint16_t segment, uint16_t offset) {
    uint8_t* m = Memory(segment);
    return m && offset < ScreenBytes ? m[offset] : 0;
}

void VideoPoke(uint16_t segment, uint16_t offset, uint8_t value) {
    uint8_t* m = Memory(segment);
    // An unchanged byte stops here, so redrawing an identical page causes no call.
    if (!m || offset >= ScreenBytes || m[offset] == value) return;
    m[offset] = value;
    if (m == VideoShown() && VideoChanged) VideoChanged();
}

// Two separate pokes: VideoChanged may run twice, the first time with the new character still
// beside the old attribute.
void VideoPokeCell(uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr) {
    VideoPoke(segment, offset, ch);
    VideoPoke(segment, static_cast<uint16_t>(offset + 1), attr);
}

// Hands out the live memory, not a copy; null for any segment but the two.
const uint8_t* HostScreen(uint16_t segment) { return Memory(segment); }

// Fills both memories directly, so VideoChanged is not called.
void VideoReset() {
    for (uint16_t i = 0; i < ScreenBytes; i += 2) {
        MonoMemory[i] = ColourMemory[i] = ' ';
        MonoMemory[i + 1] = ColourMemory[i + 1] = 7;
    }
    for (uint16_t i = 0; i < sizeof BiosData; ++i) BiosData[i] = 0;
    // Must follow the zeroing, which would wipe the equipment word and mode.
    HostSetEquipment(EquipmentColour);
    BiosData[DataColumns] = ScreenColumns;
    BiosData[DataLastRow] = ScreenRows - 1;
    BiosSetCursorType(6, 7);
    // Equal head and tail make the ring empty.
    SetBiosDataWord(RingHeadWord, RingStart);
    SetBiosDataWord(RingTailWord, RingStart);
    SetBiosDataWord(DataRingStart, RingStart);
    SetBiosDataWord(DataRingEnd, RingEnd);
    Border = 0;
}
