// Local time from a TZif zone file (its 64-bit block when it has one), read
// into static storage.
#include "platform/host/localtime.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { Day = 86400, ZoneMax = 16384 };

static struct {
    bool glibc;        // TZ names no readable file
    bool footer;       // the file's rule changes the offset after its last listed change
    const char* tz;    // TZ as last seen (setenv gives each new value new storage), or Default
    uint32_t count, typeCount, width;
    const uint8_t *times, *index, *types;
    uint8_t data[ZoneMax + 1];
} z;

static uint32_t Be32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

// The moment of the i-th listed change.
static int64_t ChangeAt(uint32_t i) {
    if (z.width == 4) return static_cast<int32_t>(Be32(z.times + 4 * i));
    uint64_t v;
    memcpy(&v, z.times + 8 * i, 8);
    return static_cast<int64_t>(__builtin_bswap64(v));
}

static bool LoadFile(int fd) {
    ssize_t n = read(fd, z.data, sizeof z.data);   // fd -1 reads nothing
    close(fd);
    uint8_t *p = z.data, *end = z.data + (n > 0 ? n : 0);
    *end = 0;
    for (uint32_t width = 4;; width = 8) {
        if (end - p < 44 || Be32(p) != 0x545A6966) return false;   // "TZif"
        uint64_t c[6];   // UT/local flags, standard/wall flags, leap seconds, changes, types, name bytes
        for (int i = 0; i < 6; ++i) c[i] = Be32(p + 20 + 4 * i);
        uint8_t* data = p + 44;
        uint64_t size = c[3] * (width + 1) + c[4] * 6 + c[5] + c[2] * (width + 4) + c[1] + c[0];
        if (static_cast<uint64_t>(end - data) < size || c[4] == 0) return false;
        p = data + size;
        if (width == 4 && data[-40] >= '2') continue;   // the 64-bit block follows
        z.times = data;
        z.index = data + c[3] * width;
        z.types = z.index + c[3];
        z.count = static_cast<uint32_t>(c[3]);
        z.typeCount = static_cast<uint32_t>(c[4]);
        z.width = width;
        // A footer rule with dates ("EST5EDT,M3.2.0,M11.1.0") goes on changing.
        z.footer = strchr(reinterpret_cast<char*>(p), ',') != nullptr;
        return true;
    }
}

static void Zone() {
    static const char Default[] = "/etc/localtime";
    const char* tz = getenv("TZ");
    const char* key = tz ? tz : Default;
    if (key == z.tz) return;
    z.tz = key;
    z.typeCount = z.count = 0;
    z.glibc = z.footer = false;
    if (!*key) return;   // set but empty: UTC
    const char* name = key + (*key == ':');
    if (!*name) name = Default;
    const char* dir = getenv("TZDIR");
    // openat ignores the folder for an absolute name.
    int folder = open(dir && *dir ? dir : "/usr/share/zoneinfo", O_PATH | O_DIRECTORY | O_CLOEXEC);
    // A FIFO would hold the open (and the read) for ever, a terminal or
    // /dev/stdin would eat the keys: only a plain file is read.
    int fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    close(folder);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        // Not handed to glibc, which would open it again: UTC, what glibc
        // makes of a name it cannot read.
        close(fd);
        return;
    }
    z.glibc = !LoadFile(fd) && tz;
}

// Seconds east of UTC at the moment t.
static int32_t OffsetAt(int64_t t) {
    uint32_t lo = 0, hi = z.count;
    bool last = !hi || t >= ChangeAt(hi - 1);
    if (z.glibc || (z.footer && last)) {
        // localtime, unlike localtime_r, looks at TZ again.
        time_t when = t;
        return static_cast<int32_t>(localtime(&when)->tm_gmtoff);
    }
    if (!z.typeCount) return 0;
    uint32_t type = 0;   // before the first change
    if (hi && t >= ChangeAt(0)) {
        while (hi - lo > 1) {   // the last change at or before t
            uint32_t mid = (lo + hi) / 2;
            if (ChangeAt(mid) <= t) lo = mid;
            else hi = mid;
        }
        type = z.index[lo];
        if (type >= z.typeCount) type = 0;
    }
    return static_cast<int32_t>(Be32(z.types + 6 * type));
}

// --- the DOS calendar, 1980-2107 ---------------------------------------------------
static const uint16_t MonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

static bool Leap(uint32_t y) { return y % 4 == 0 && y != 2100; }

// Days from 1970 to 1 January of y, for 1970-2199.
static int64_t YearStart(uint32_t y) { return (y - 1970) * 365 + (y - 1969) / 4 - (y > 2100); }

static uint32_t DaysBefore(uint32_t m, uint32_t y) { return MonthStart[m - 1] + (m > 2 && Leap(y)); }

void HostDosStamp(time_t when, uint16_t& time, uint16_t& date) {
    Zone();
    int64_t span = (YearStart(2108) - YearStart(1980)) * Day;
    int64_t t = when < 0 ? 0 : when > 2 * span ? 2 * span : when;
    // Earlier and later times stop at the first and the last second DOS has.
    int64_t local = t + OffsetAt(t) - YearStart(1980) * Day;
    uint32_t s = static_cast<uint32_t>(local < 0 ? 0 : local >= span ? span - 1 : local);
    uint32_t days = s / Day, y = 1980, m = 1;
    s %= Day;
    for (uint32_t length; days >= (length = 365 + Leap(y)); days -= length) ++y;
    while (m < 12 && days >= DaysBefore(m + 1, y)) ++m;
    time = static_cast<uint16_t>((s / 3600) << 11 | (s / 60 % 60) << 5 | (s % 60) / 2);
    date = static_cast<uint16_t>((y - 1980) << 9 | m << 5 | (days - DaysBefore(m, y) + 1));
}

time_t HostDosTime(uint16_t time, uint16_t date) {
    Zone();
    uint32_t y = 1980 + (date >> 9), m = (date >> 5) & 15;
    if (m == 0) {
        m = 12;
        --y;
    } else if (m > 12) {
        m -= 12;
        ++y;
    }
    int64_t local = (YearStart(y) + DaysBefore(m, y) + (date & 31) - 1) * Day + (time >> 11) * 3600 +
                    ((time >> 5) & 63) * 60 + (time & 31) * 2;
    // The offset of a day before: the one before any change near this time.
    int32_t before = OffsetAt(local - Day);
    int64_t t = local - before;
    int32_t at = OffsetAt(t);
    if (at != before && OffsetAt(local - at) == at) t = local - at;
    return t;
}
