// PKZIP.EXE for the DOS tests: not an archiver. "PKZIP ARCHIVE PATTERN..."
// writes the archive's name and then every file the patterns match, one a
// line, into ARCHIVE, so a test can see what the installer asked to pack,
// and ends it with the 22-byte end record of an empty central directory, as
// a finished archive ends.
#include "platform/dos.h"
#include "platform/dos/extra.h"
#include "platform/textfile.h"

extern "C" void DosMain() {
    Text archive;
    if (!DosParam(1, archive)) DosExit(1);
    TextFile f;
    if (!TextCreate(f, archive)) DosExit(2);
    TextWriteLine(f, archive);
    uint32_t written = archive.len + 2u;
    Text pattern;
    for (uint8_t i = 2; DosParam(i, pattern); ++i) {
        SearchRec rec;
        for (bool found = DosFindFirst(pattern, AttrArchive | AttrReadOnly, rec); found;
             found = DosFindNext(rec)) {
            const Text name = TextOf(rec.name);
            TextWriteLine(f, name);
            written += name.len + 2u;
        }
    }
    uint8_t end[22] = {'P', 'K', 5, 6};
    for (int i = 0; i < 4; ++i) end[16 + i] = static_cast<uint8_t>(written >> (8 * i));   // where the directory starts
    DosWrite(f.handle, sizeof end, end);
    TextClose(f);
    DosExit(0);
}
