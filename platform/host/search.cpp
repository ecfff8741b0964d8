// Find first / find next over host folders. Names are compared as DOS does,
// as 8.3 fields padded with blanks. Host names that are not valid 8.3 names
// (long names, several dots, blanks, leading dots) are not reported at all:
// DOS could not open them by a short name either. Results come in byte order
// of their upper-case names; find next rescans the folder for the smallest
// name after the last one returned, so the search needs no open directory and
// survives deletions between the calls. Each name reports the entry that
// opening it would reach.
#include "platform/dos.h"
#include "platform/host/attributes.h"
#include "platform/host/drives.h"
#include "platform/host/listing.h"
#include "platform/host/localtime.h"

#include <limits.h>
#include <string.h>
#include <sys/stat.h>

enum { FcbLen = 11, StateDirMax = 253, Magic = 0x5A };

struct SearchState {
    uint8_t magic;
    uint8_t mask;
    char fcb[FcbLen];        // the pattern, '?' for any character
    char last[13];           // the name returned last
    char dir[StateDirMax];   // the folder as the pattern names it ("DATA\\", "C:", "")
};
static_assert(sizeof(SearchState) <= sizeof(SearchRec::state), "search state too big");

// One field of a pattern: '*' turns the rest of the field into '?', and what
// follows it in the field is ignored.
static const char* PatternField(const char* p, char* field, int width) {
    int k = 0;
    for (; *p && *p != '.'; ++p) {
        if (k >= width) continue;
        if (*p == '*') {
            while (k < width) field[k++] = '?';
        } else {
            field[k++] = UpperAscii(*p);
        }
    }
    return p;
}

static void PatternToFcb(const char* p, char* fcb) {
    memset(fcb, ' ', FcbLen);
    p = PatternField(p, fcb, 8);
    if (*p == '.') PatternField(p + 1, fcb + 8, 3);
}

static bool ValidChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    return c != 0 && strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

static bool HostNameToFcb(const char* n, char* fcb) {
    memset(fcb, ' ', FcbLen);
    int k = 0;
    for (; *n && *n != '.'; ++n) {
        if (k == 8 || !ValidChar(*n)) return false;
        fcb[k++] = UpperAscii(*n);
    }
    if (k == 0) return false;
    if (*n == '.') {
        int e = 0;
        for (++n; *n; ++n) {
            if (e == 3 || !ValidChar(*n)) return false;
            fcb[8 + e++] = UpperAscii(*n);
        }
        if (e == 0) return false;
    }
    return true;
}

bool IsShortName(const char* hostName) {
    char fcb[FcbLen];
    return HostNameToFcb(hostName, fcb);
}

static void FcbToName(const char* fcb, char* out) {
    int n = 0;
    for (int i = 0; i < 8 && fcb[i] != ' '; ++i) out[n++] = fcb[i];
    if (fcb[8] != ' ') {
        out[n++] = '.';
        for (int i = 8; i < FcbLen && fcb[i] != ' '; ++i) out[n++] = fcb[i];
    }
    out[n] = 0;
}

static bool FcbMatch(const char* pattern, const char* fcb) {
    for (int i = 0; i < FcbLen; ++i)
        if (pattern[i] != '?' && pattern[i] != fcb[i]) return false;
    return true;
}

static bool Scan(SearchState& s, SearchRec& rec) {
    static DirReader dir;
    for (;;) {
        // The folder again at each call, by its DOS name, from the nearest held folder.
        char name[StateDirMax + 13];
        strcpy(name, s.dir);
        Resolved folder;
        // A folder part resolves to the folder itself (".").
        if (ResolveDos(name[0] ? name : ".", folder) != 0 || strcmp(folder.name, ".") != 0) return false;
        DirStartIn(dir, folder.dir, !folder.ownsDir);
        char best[13] = "";
        while (const char* e = DirNext(dir)) {
            char fcb[FcbLen], dos[13];
            if (!HostNameToFcb(e, fcb) || !FcbMatch(s.fcb, fcb)) continue;
            FcbToName(fcb, dos);
            if (strcmp(dos, s.last) > 0 && !IsDeviceName(dos) && (!best[0] || strcmp(dos, best) < 0))
                strcpy(best, dos);
        }
        if (!best[0]) return false;
        strcpy(s.last, best);
        // The entry is the one an open of the name finds (of two host
        // spellings, through a link that stays in the drive), and is a file or folder.
        Resolved r;
        strcpy(name + strlen(s.dir), best);
        if (ResolveDos(name, r) != 0 || !r.exists || r.device ||
            !(S_ISREG(r.st.st_mode) || S_ISDIR(r.st.st_mode)))
            continue;
        uint8_t attr = DosAttrOf(AtPath(r.dir, r.name), r.st);
        // Read-only and archive never decide; the others only when the mask asks for them.
        if (attr & (AttrHidden | AttrSystem | AttrDirectory) & ~s.mask) continue;
        strcpy(rec.name, best);
        rec.attr = attr;
        // DOS keeps no size for a folder's entry.
        if (S_ISDIR(r.st.st_mode)) rec.size = 0;
        else rec.size = r.st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r.st.st_size);
        HostDosStamp(r.st.st_mtime, rec.time, rec.date);
        return true;
    }
}

bool DosFindFirst(const Text& pattern, uint8_t attrMask, SearchRec& rec) {
    SearchState& s = *reinterpret_cast<SearchState*>(rec.state);
    s.magic = 0;
    char z[256];
    if (!TextToName(pattern, z)) return false;
    // The folder part keeps its last separator ("DATA\", "\", "C:\"), or is
    // the drive alone, or the current directory.
    const char* name = z;
    for (const char* p = z; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    if (name == z && z[0] && z[1] == ':') name = z + 2;
    if (!*name) return false;
    const size_t n = static_cast<size_t>(name - z);
    if (n >= StateDirMax) return false;
    memcpy(s.dir, z, n);
    s.dir[n] = 0;
    s.mask = attrMask;
    PatternToFcb(name, s.fcb);
    s.last[0] = 0;
    s.magic = Magic;
    return Scan(s, rec);
}

bool DosFindNext(SearchRec& rec) {
    SearchState& s = *reinterpret_cast<SearchState*>(rec.state);
    return s.magic == Magic && Scan(s, rec);
}
