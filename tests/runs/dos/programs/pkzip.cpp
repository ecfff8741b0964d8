// PKZIP.EXE for the DOS tests: not an archiver. "PKZIP ARCHIVE PATTERN..."
// writes the archive's name and then every file the patterns match, one a
// line, into ARCHIVE, so a test can see what the installer asked to pack.
#include "platform/dos.h"
#include "platform/dos/extra.h"
#include "platform/textfile.h"

extern "C" void DosMain() {
    Text archive;
    if (!DosParam(1, archive)) DosExit(1);
    TextFile f;
    if (!TextCreate(f, archive)) DosExit(2);
    TextWriteLine(f, archive);
    Text pattern;
    for (uint8_t i = 2; DosParam(i, pattern); ++i) {
        SearchRec rec;
        for (bool found = DosFindFirst(pattern, AttrArchive | AttrReadOnly, rec); found;
             found = DosFindNext(rec))
            TextWriteLine(f, TextOf(rec.name));
    }
    TextClose(f);
    DosExit(0);
}
