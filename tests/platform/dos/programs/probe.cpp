// PROBE.EXE: exercises every DOS and BIOS service of platform/dos once and
// writes what came back, one "key=value" line each, to PROBE.TXT in the
// current directory; test_platform.py checks the lines. Exit code 42.
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/dos/extra.h"
#include "platform/keyring.h"
#include "platform/textfile.h"

// Open from the first statement of DosMain until just before DosExit; Put writes through it, so
// results can be reported only within that span.
static TextFile Out;

static void Put(const char* key, const Text& value) {
    Text line = TextOf(key);
    TextAddChar(line, '=');
    TextAdd(line, value);
    TextWriteLine(Out, line);
}

static void PutZ(const char* key, const char* value) { Put(key, TextOf(value)); }

// The 32-bit value has room for free space and file sizes as well as negative error codes; a
// comparison passed in comes out as 1 or 0.
static void PutNum(const char* key, int32_t value) {
    Text t = TextOf("");
    TextAddLong(t, value);
    Put(key, t);
}

static void MakeFile(const char* name, const char* content) {
    int16_t h = DosCreate(TextOf(name));
    Text t = TextOf(content);
    DosWrite(h, t.len, t.c);
    DosClose(h);
}

// Lists the matches in the order DOS returns them, unsorted, with single spaces between. No match
// leaves the value empty, as in "find_none=".
static void Search(const char* key, const char* pattern, uint8_t mask) {
    SearchRec rec;
    Text names = TextOf("");
    for (bool found = DosFindFirst(TextOf(pattern), mask, rec); found; found = DosFindNext(rec)) {
        if (names.len) TextAddChar(names, ' ');
        TextAddZ(names, rec.name);
    }
    Put(key, names);
}

extern "C" void DosMain() {
    TextCreate(Out, TextOf("PROBE.TXT"));
    Text t;

    DosProgramPath(t);
    Put("path", t);
    PutNum("params", DosParamCount());
    for (uint8_t i = 1; DosParam(i, t); ++i) Put("param", t);
    DosGetEnv("COMSPEC", t);
    Put("comspec", t);
    DosGetEnv("probevar", t);
    Put("probevar", t);
    // t still holds the value of probevar here, so a lookup that failed to clear it would show up
    // in the "missing" line.
    DosGetEnv("NOSUCHVAR", t);
    Put("missing", t);
    DosCurrentDir(t);
    Put("cwd", t);
    PutNum("drive", DosGetDrive());
    PutNum("free", DosFreeSpace());

    // Handles: write, seek, read back, errors.
    int16_t h = DosCreate(TextOf("A.TMP"));
    // Only success is reported, since the handle number itself depends on what else is open.
    PutNum("create", h > 0);
    PutNum("written", DosWrite(h, 5, "hello"));
    DosSeek(h, 1);
    // Zero-filled so the bytes read end in a null: from offset 1 of "hello" four bytes remain,
    // giving read=4 and readback=ello.
    char buf[8] = {0};
    PutNum("read", DosRead(h, 8, buf));
    PutZ("readback", buf);
    // The time is 8 << 11, eight o'clock; the date is 19 << 9 | 12 << 5 | 15. Nothing is written
    // afterwards, as a later write could restamp the file before the search below reads it.
    PutNum("settime", DosSetFileTime(h, 0x4000, 0x278F));
    DosClose(h);
    // h keeps its old number on purpose: this is a read through a handle already closed.
    PutNum("readclosed", DosRead(h, 8, buf));
    PutNum("openmissing", DosOpen(TextOf("NOFILE.TMP")));
    PutNum("openmissingdir", DosOpen(TextOf("NODIR\\NOFILE.TMP")));
    h = DosOpenRead(TextOf("A.TMP"));
    PutNum("openread", h > 0);
    DosClose(h);
    SearchRec rec;
    DosFindFirst(TextOf("A.TMP"), AttrArchive, rec);
    PutNum("size", rec.size);
    PutNum("time", rec.time);
    PutNum("date", rec.date);

    // Search patterns and masks.
    const char* names[] = {"VT01.170", "VT01ABCD.1", "VT0.1", "VT01", "X.VT", "X.VTA"};
    for (const char* n : names) MakeFile(n, "x");
    // Takes VT01.170 and VT01ABCD.1, but not VT0.1 (fourth character differs) or VT01 (no
    // extension).
    Search("find_vt01", "VT01*.1*", AttrArchive);
    // A question mark also matches the blank padding of a short extension, so X.VT is found along
    // with X.VTA.
    Search("find_vt", "*.VT?", AttrArchive | AttrReadOnly);
    Search("find_none", "NOTHING.*", AttrArchive);

    // Directories, rename, delete.
    PutNum("mkdir", DosMkDir(TextOf("SUB")));
    PutNum("mkdir_again", DosMkDir(TextOf("SUB")));
    PutNum("mkdir_deep", DosMkDir(TextOf("NODIR\\SUB")));
    MakeFile("SUB\\IN.VTX", "y");
    Search("find_sub", "SUB\\*.VT?", AttrArchive);
    Search("find_dir", "SUB", AttrDirectory);
    PutNum("chdir", DosChDir(TextOf("SUB")));
    DosCurrentDir(t);
    Put("cwd_sub", t);
    // Back to the starting directory, because the file names used from here on are relative to it.
    PutNum("chdir_up", DosChDir(TextOf("..")));
    PutNum("chdir_missing", DosChDir(TextOf("NODIR")));
    PutNum("rename", DosRename(TextOf("A.TMP"), TextOf("B.TMP")));
    // B.TMP exists since the line above, so this tries a rename onto an existing file.
    PutNum("rename_onto", DosRename(TextOf("X.VT"), TextOf("B.TMP")));
    PutNum("setattr", DosSetAttr(TextOf("B.TMP"), AttrReadOnly));
    // DOS refuses to delete a read-only file, so the attribute has to go before the delete.
    PutNum("setattr_clear", DosSetAttr(TextOf("B.TMP"), 0));
    PutNum("delete", DosDelete(TextOf("B.TMP")));
    PutNum("delete_missing", DosDelete(TextOf("B.TMP")));

    // The release head: our own file, into the far segment.
    DosProgramPath(t);
    h = DosOpen(t);
    PutNum("head_read", DosReadHead(h, HeadBufferSize));
    DosClose(h);
    // An EXE file starts with the letters M and Z, so these two give 77 and 90.
    PutNum("head_0", HeadPeek(0));
    PutNum("head_1", HeadPeek(1));
    HeadPoke(HeadBufferSize - 1, 0xA5);
    PutNum("head_last", HeadPeek(HeadBufferSize - 1));
    PutNum("head_beyond", HeadPeek(HeadBufferSize));

    // BIOS: equipment, cursor, the ring through int 16h and function 07h.
    PutNum("video_mode_bits", (BiosEquipment() >> 4) & 3);
    BiosSetCursorPos(3, 7);
    uint8_t row, col;
    BiosGetCursorPos(row, col);
    PutNum("cursor_row", row);
    PutNum("cursor_col", col);
    BiosSetCursorType(9, 0);
    PutNum("cursor_shape", BiosDataWord(0x60));
    BiosSetCursorType(6, 7);
    PutNum("waiting_before", BiosKeyWaiting());
    // Two keys take three console reads: Q comes as one byte, 81, while a key without a character
    // comes as 0 and then its scan code, 68. That leaves the ring empty.
    RingPush('Q', 0x10);
    RingPush(0, 0x44);
    PutNum("waiting_after", BiosKeyWaiting());
    PutNum("console_1", DosReadConsole());
    PutNum("console_2", DosReadConsole());
    PutNum("console_3", DosReadConsole());
    PutNum("ring_empty", RingEmpty());
    uint16_t seg = (BiosEquipment() & 0x30) == 0x30 ? 0xB000 : 0xB800;
    // Each cell is a character byte and an attribute byte, so offset 158 is the character in
    // column 79, the last of the first 80-column row.
    VideoPoke(seg, 158, 'Z');
    PutNum("video", VideoPeek(seg, 158));

    // A child through the shell: data and stack must survive it.
    DosGetEnv("COMSPEC", t);
    DosExec(t, TextOf("/c echo exec-ok>EXEC.TXT"));
    h = DosOpenRead(TextOf("EXEC.TXT"));
    FillBytes(buf, 0, sizeof buf);
    // Seven bytes are exactly "exec-ok", without the line end echo adds, and the eighth byte of
    // buf stays zero as terminator.
    DosRead(h, 7, buf);
    DosClose(h);
    PutZ("exec", buf);
    PutZ("after_exec", "alive");
    TextClose(Out);
    DosExit(42);
}
