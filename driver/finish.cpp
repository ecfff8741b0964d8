#include "driver/finish.h"
#include "driver/state.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "release/extract.h"
#include "release/handles.h"
#include "release/image.h"
#include "release/layout.h"
#include "screen/cells.h"

static const char* const OldProgramFiles[] = {
    "VT.EXE", "ROZODEZU.EXE", "ROZODEZU.OVR", "DOZOVU.EXE", "DOZOVU.OVR", "VTUTIL.EXE",
};

static const char* const OldFileGroups[] = {
    "VT00*.1*", "VT01*.1*", "VT02*.1*", "VT03*.1*", "VT04*.1*", "VT05*.1*", "DATA\\*.VT?",
};

static const char* const ObsoleteFiles[] = {
    ReleaseFileName, "DATABASE.DAT", "DATABASE.IX",  "VTNODEL.DAT",  "VTNODEL.IX",
    "VTQUEUE.DAT", "VTQUEUE.IX",   "ORDER-VT.USA", "ORDER-VT.EUR", "ORDER-VT.AUS",
};

template <uint8_t N>
static void DeleteEach(const char* const (&names)[N], const char* keep = nullptr) {
    for (uint8_t i = 0; i < N; ++i)
        if (names[i] != keep) DosDelete(TextOf(names[i]));
}

Text DirectoryPart(const Text& path) {
    for (uint16_t i = path.len; i > 0; --i)
        if (path.c[i - 1] == '\\') return TextLeft(path, static_cast<uint8_t>(i));
    return TextOf("");
}

void DeleteMatching(const Text& pattern) {
    const Text dir = DirectoryPart(pattern);
    SearchRec rec;
    bool found = DosFindFirst(pattern, AttrReadOnly | AttrArchive, rec);
    while (found) {
        Text name = dir;
        TextAddZ(name, rec.name);
        if (rec.attr & AttrReadOnly) DosSetAttr(name, 0);
        DosDelete(name);
        found = DosFindNext(rec);
    }
}

void UpgradeCleanUp() {
    // A break during the export or the backup: nothing is deleted.
    if (DosBreakSeen()) StopAfterBreak(1);
    if (!HasRoomFor()) {
        ShowCursor();   // the progress page hid it; the DOS prompt needs it back
        RefuseNoRoom();
    }
    // Plain deletes: a read-only program file is meant to survive.
    DeleteEach(OldProgramFiles);
    for (uint8_t i = 0; i < sizeof OldFileGroups / sizeof OldFileGroups[0]; ++i)
        DeleteMatching(TextOf(OldFileGroups[i]));
}

static bool Present(const char* name) {
    SearchRec rec;
    return DosFindFirst(TextOf(name), AttrArchive, rec);
}

static void NodeListNote() {
    if (!Present("NODELIST.AUT")) return;
    if (Present("VTNL.AUT")) {
        ConsoleLineZ("--- NOTE: NODELIST.AUT should be deleted");
        return;
    }
    ConsoleLineZ("--- NOTE: NODELIST.AUT renamed to VTNL.AUT");
    DosRename(TextOf("NODELIST.AUT"), TextOf("VTNL.AUT"));
}

[[noreturn]] static void ReportIncomplete() {
    KitGotoXYAbs(1, 22);
    ShowCursor();
    for (uint8_t i = 1; i <= EntryCount; ++i) {
        if (!EntryFailed[i]) continue;
        Text line = TextOf("Unable to write ");
        TextAdd(line, PayloadName(i));
        TextAddZ(line, " completely.");
        ConsoleLine(line);
    }
    ConsoleLineZ("Vantrell installation is incomplete.");
    DosExit(200);
}

static bool Stopped;   // by a break: nothing more is deleted or renamed (the rerun does that)

void StopAfterBreak(uint8_t first) {
    for (uint8_t i = first; i <= EntryCount; ++i) EntryFailed[i] = true;
    Stopped = true;
    Finish();
}

void Finish() {
    if (!Stopped) {
        NodeListNote();
        // After an incomplete extraction the release file is what the user
        // runs again, so it stays.
        DeleteEach(ObsoleteFiles, AnyEntryFailed() ? ReleaseFileName : nullptr);
    }
    CloseHandle(ReleaseHandle);
    SaveState();
    // Rows 19-22 go; the progress page's bottom border comes up under the box.
    KitGotoXYAbs(1, 19);
    for (uint8_t i = 0; i < 4; ++i) KitDeleteLine();
    if (AnyEntryFailed()) ReportIncomplete();
    if (InstallMode == '0') {
        KitGotoXYAbs(1, 23);
        HideCursor();
        KitPushKeys(TextOf("VT\r"));
        DosExit(0);
    }
    KitGotoXYAbs(1, 22);
    KitOutZ("Upgrade to 1.70 is complete.  Type \"");
    KitTextAttr = KitMapAttr(14);
    KitOutZ("VT");
    KitTextAttr = KitMapAttr(15);
    KitOutLnZ("\" to run Vantrell.");
    ShowCursor();
    DosExit(0);
}
