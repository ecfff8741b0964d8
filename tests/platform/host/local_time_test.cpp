// DOS date and time words in local time, zone by zone, against glibc's own
// mktime and localtime_r.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/host/localtime.h"

namespace {

// A version-1 file (no 64-bit block, no rule): +1 h, and +2 h from
// 2021-03-28 01:00 UTC to 2021-10-31 01:00 UTC.
const unsigned char V1Zone[] = {
    'T', 'Z', 'i', 'f', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 8,
    0x60, 0x5F, 0xD5, 0x10, 0x61, 0x7D, 0xEA, 0x90,   // the two changes
    1, 0,                                             // type after each
    0, 0, 0x0E, 0x10, 0, 0,                           // +3600, standard
    0, 0, 0x1C, 0x20, 1, 4,                           // +7200, summer
    'A', 'A', 'A', 0, 'B', 'B', 'B', 0,
};

#define V1_PATH BINARY_DIR "/localtime-v1.tzif"
#define CUT_PATH BINARY_DIR "/localtime-cut.tzif"

void WriteFile(const char* path, const void* data, size_t n) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, data, n), static_cast<ssize_t>(n));
    close(fd);
}

struct Local {
    int year, month, day, hour, minute, second;
};

uint16_t TimeWord(const Local& l) { return static_cast<uint16_t>(l.hour << 11 | l.minute << 5 | l.second / 2); }
uint16_t DateWord(const Local& l) { return static_cast<uint16_t>((l.year - 1980) << 9 | l.month << 5 | l.day); }

time_t GlibcMakeTime(const Local& l) {
    struct tm t = {};
    t.tm_year = l.year - 1900;
    t.tm_mon = l.month - 1;
    t.tm_mday = l.day;
    t.tm_hour = l.hour;
    t.tm_min = l.minute;
    t.tm_sec = l.second;
    t.tm_isdst = -1;
    return mktime(&t);
}

// The words glibc's local time gives, held to the years DOS can show.
std::pair<uint16_t, uint16_t> GlibcStamp(time_t when) {
    struct tm t;
    if (!localtime_r(&when, &t) || t.tm_year < 80) return {0, (1 << 5) | 1};
    if (t.tm_year > 207) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    return {static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2),
            static_cast<uint16_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday)};
}

std::pair<uint16_t, uint16_t> Stamp(time_t when) {
    uint16_t time = 0xAAAA, date = 0xAAAA;
    HostDosStamp(when, time, date);
    return {time, date};
}

// Unambiguous local times in every zone below: each change of offset is
// straddled by the last time before it and the first after it.
const Local Times[] = {
    {1980, 1, 1, 0, 0, 0}, {1980, 1, 1, 2, 0, 0}, {1999, 12, 15, 8, 0, 0}, {2000, 2, 29, 12, 0, 0},
    // New York
    {2021, 3, 14, 1, 59, 58}, {2021, 3, 14, 3, 0, 0}, {2021, 11, 7, 0, 59, 58}, {2021, 11, 7, 2, 0, 0},
    // Berlin
    {2021, 3, 28, 1, 59, 58}, {2021, 3, 28, 3, 0, 0}, {2021, 10, 31, 1, 59, 58}, {2021, 10, 31, 3, 0, 0},
    // Sydney
    {2021, 4, 4, 1, 59, 58}, {2021, 4, 4, 3, 0, 0}, {2021, 10, 3, 1, 59, 58}, {2021, 10, 3, 3, 0, 0},
    // The end of the 32-bit tables, after them, and 2100, which is no leap year.
    {2037, 7, 1, 12, 0, 0}, {2037, 12, 31, 23, 59, 58}, {2040, 7, 1, 12, 0, 0},
    {2100, 2, 28, 12, 0, 0}, {2100, 3, 1, 0, 0, 0}, {2107, 12, 31, 23, 59, 58},
    // Fields out of range run on, as with mktime.
    {1999, 13, 1, 8, 0, 0}, {2000, 0, 15, 0, 0, 0}, {2001, 3, 0, 0, 0, 0}, {1985, 6, 15, 31, 63, 62},
    {2000, 15, 31, 0, 0, 0},
};

// Moments whose words are held at either end of the DOS years.
const time_t Edges[] = {-1, 0, 315532799, 315532800, 4354819199, 4354819200, time_t(1) << 40};

struct Zone {
    const char* tz;     // nullptr: TZ unset
    const char* file;   // what the zone needs, or nullptr
};

void PrintTo(const Zone& z, std::ostream* os) { *os << (z.tz ? z.tz : "(TZ unset)"); }

class LocalTime : public ::testing::TestWithParam<Zone> {
protected:
    std::string saved;
    bool hadTz = false;

    static void SetUpTestSuite() {
        WriteFile(V1_PATH, V1Zone, sizeof V1Zone);
        WriteFile(CUT_PATH, V1Zone, 50);   // the header and half a change
    }

    void SetUp() override {
        const char* tz = getenv("TZ");
        hadTz = tz != nullptr;
        if (tz) saved = tz;
        const Zone& zone = GetParam();
        if (zone.file && access(zone.file, R_OK) != 0)
            GTEST_SKIP() << "no zone file " << zone.file << " (tzdata not installed)";
        if (zone.tz) setenv("TZ", zone.tz, 1);
        else unsetenv("TZ");
        tzset();
    }

    void TearDown() override {
        if (hadTz) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
};

TEST_P(LocalTime, BothWaysAgreeWithGlibc) {
    for (const Local& l : Times) {
        std::string at = testing::PrintToString(std::vector<int>{l.year, l.month, l.day, l.hour, l.minute, l.second});
        time_t t = GlibcMakeTime(l);
        EXPECT_EQ(HostDosTime(TimeWord(l), DateWord(l)), t) << at;
        // Half an hour on and more: through the repeated hour of a change.
        for (time_t later : {t, t + 1, t + 1800, t + 3600, t + 5400})
            EXPECT_EQ(Stamp(later), GlibcStamp(later)) << at << " + " << later - t << " s";
    }
    for (time_t t : Edges) EXPECT_EQ(Stamp(t), GlibcStamp(t)) << t;
}

#define ZONEINFO "/usr/share/zoneinfo/"
INSTANTIATE_TEST_SUITE_P(
    Zones, LocalTime,
    ::testing::Values(Zone{"UTC", ZONEINFO "UTC"}, Zone{"Europe/Berlin", ZONEINFO "Europe/Berlin"},
                      Zone{"America/New_York", ZONEINFO "America/New_York"},
                      Zone{"Australia/Sydney", ZONEINFO "Australia/Sydney"},
                      Zone{":" ZONEINFO "Europe/Berlin", ZONEINFO "Europe/Berlin"},
                      Zone{"", nullptr}, Zone{nullptr, nullptr},
                      Zone{"EST5EDT,M3.2.0,M11.1.0", nullptr},   // a rule only glibc reads
                      Zone{":" V1_PATH, nullptr}, Zone{":" CUT_PATH, nullptr}));

// Local times that a change skips or repeats take the offset before it.
TEST(LocalTimeChanges, SkippedAndRepeatedHours) {
    struct Case {
        const char* tz;
        Local skipped, repeated;   // each at half past the hour
    } cases[] = {
        {"America/New_York", {2021, 3, 14, 2, 30, 0}, {2021, 11, 7, 1, 30, 0}},
        {"Europe/Berlin", {2021, 3, 28, 2, 30, 0}, {2021, 10, 31, 2, 30, 0}},
        {"Australia/Sydney", {2021, 10, 3, 2, 30, 0}, {2021, 4, 4, 2, 30, 0}},
    };
    const char* tz = getenv("TZ");
    std::string saved = tz ? tz : "";
    int tested = 0;
    for (const Case& c : cases) {
        if (access((std::string(ZONEINFO) + c.tz).c_str(), R_OK) != 0) continue;
        ++tested;
        setenv("TZ", c.tz, 1);
        tzset();
        Local after = c.skipped, before = c.repeated;
        ++after.hour;
        --before.hour;
        // 02:30 read with the old offset is 03:30 with the new one.
        EXPECT_EQ(HostDosTime(TimeWord(c.skipped), DateWord(c.skipped)), GlibcMakeTime(after)) << c.tz;
        // The first of the two 01:30s, an hour after 00:30.
        EXPECT_EQ(HostDosTime(TimeWord(c.repeated), DateWord(c.repeated)), GlibcMakeTime(before) + 3600) << c.tz;
    }
    if (tz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    if (!tested) GTEST_SKIP() << "no zone files under " ZONEINFO " (tzdata not installed)";
}

// A TZ that names an entry which is no plain file: a FIFO would hold the open
// (or the read) for ever, standard input would lose its keys. Such a zone is
// UTC, at once, and nothing is read from it. An alarm ends a run that hangs.
TEST(LocalTimeZoneFiles, EntriesThatAreNoFilesAreUtc) {
    const std::string fifo = BINARY_DIR "/localtime-fifo";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_EQ(write(keys[1], "x\r", 2), 2);
    int savedIn = dup(0);
    ASSERT_EQ(dup2(keys[0], 0), 0);
    const char* tz = getenv("TZ");
    std::string saved = tz ? tz : "";
    const std::string colonFifo = ":" + fifo;
    const char* cases[] = {colonFifo.c_str(), fifo.c_str(), "/dev/stdin", ":/dev/stdin", "/dev/null",
                           ":" BINARY_DIR, "/proc/self/fd/0"};
    // 1980, 1999 and summer 2021 in UTC, worked out before glibc could look at TZ.
    const time_t moments[] = {315532800, 945244800, 1625140800};
    std::pair<uint16_t, uint16_t> utc[3];
    for (int i = 0; i < 3; ++i) {
        struct tm u;
        gmtime_r(&moments[i], &u);
        utc[i] = {static_cast<uint16_t>(u.tm_hour << 11 | u.tm_min << 5 | u.tm_sec / 2),
                  static_cast<uint16_t>((u.tm_year - 80) << 9 | (u.tm_mon + 1) << 5 | u.tm_mday)};
    }
    alarm(20);
    for (const char* value : cases) {
        setenv("TZ", value, 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Stamp(moments[i]), utc[i]) << value << " at " << moments[i];
            EXPECT_EQ(HostDosTime(utc[i].first, utc[i].second), moments[i]) << value;
        }
    }
    alarm(0);
    // The keys are still there for the installer.
    char buf[4] = {};
    EXPECT_EQ(read(0, buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "x\r");
    dup2(savedIn, 0);
    close(savedIn);
    close(keys[0]);
    close(keys[1]);
    unlink(fifo.c_str());
    if (tz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
