/*
 * Opens the running program's own file, loads and unscrambles its head and has the directory
 * checked against the file's length. ReleaseHandle stays open afterwards, since ExtractEntry seeks
 * and reads through it.
 */
#include "release/image.h"
#include "release/block.h"
#include "release/handles.h"
#include "release/layout.h"
#include "platform/dos.h"

int16_t ReleaseHandle = -1;
int32_t ReleaseSize = 0;
uint8_t ReleaseFault;

Text PayloadName(uint8_t entry) {
    const uint8_t* slot = PayloadNames[entry - 1];
    return TextOfBytes(slot + 1, slot[0]);
}

ReleaseOutcome LoadReleaseImage() {
    Text path;
    DosProgramPath(path);
    ReleaseHandle = OpenHandle(path);
    // The size comes from the directory entry, not from the open handle.
    SearchRec rec;
    bool found = DosFindFirst(path, AttrArchive, rec);
    ReleaseSize = found ? rec.size : 0;
    if (ReleaseHandle < 0) return ReleaseUnopenable;
    // Set ahead of the read, so a short head returns with its reason in place.
    ReleaseFault = FaultShortFile;
    if (DosReadHead(ReleaseHandle, HeadLength) != HeadLength) return ReleaseEmpty;
    UnscrambleDirectory();
    ReleaseFault = DirectorySound;
    if (!found) return ReleaseInvalid;
    ReleaseFault = CheckDirectory(ReleaseSize);
    return ReleaseFault == DirectorySound ? ReleaseValid : ReleaseInvalid;
}

Text ArchiveName() {
    // The eighth character is the dot: "VE170DO." plus "ZIP".
    Text name = TextLeft(TextOf(ReleaseFileName), 8);
    TextAddZ(name, "ZIP");
    return name;
}
