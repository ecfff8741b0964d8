// Reading folders, and the kept listing of a held folder (see listing.cpp).
#pragma once

// A folder's entries read straight from the kernel: opendir would take its
// buffer from the heap. Not reentrant per reader; callers keep theirs static.
struct DirReader {
    int fd, pos, len;
    const char* kept;             // the kept listing's records, read in place of buf's
    alignas(8) char buf[16384];   // holds struct dirent64 records
};
void DirStart(DirReader& d, int fd);   // takes the descriptor
const char* DirNext(DirReader& d);     // the next name; nullptr at the end, folder closed

// The names of `folder` itself. A held folder (one of the drive table's
// descriptors) is listed from its kept listing, made on first use where
// that can be kept exact; any other folder is read from the kernel.
void DirStartIn(DirReader& d, int folder, bool held);
// A held descriptor is about to be closed: its listing goes with it; -1: the
// run ends. A watch still in place at the exit makes the exit wait (the
// kernel retires it synchronously then, some milliseconds); removed before,
// it is retired in the background.
void ListingForget(int folder);
