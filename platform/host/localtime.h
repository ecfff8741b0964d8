// DOS date and time words in the host's local time without glibc's time-zone
// code, which allocates. The zone is the TZif file that TZ names (":path", or
// a name under TZDIR or /usr/share/zoneinfo), or /etc/localtime when TZ is
// unset; UTC when TZ is empty or no zone file can be read. TZ is looked at on
// every call, so a change takes effect at once.
//
// glibc still answers, allocating, where only a rule can: a TZ that is a
// POSIX rule and names no file ("EST5EDT,M3.2.0,M11.1.0"), and the times
// after a file's last listed change when its rule keeps changing the offset.
#pragma once
#include <stdint.h>
#include <time.h>

// The local date and time of `when`; 1 January 1980 00:00 for anything
// earlier, 31 December 2107 23:59:58 for anything later.
void HostDosStamp(time_t when, uint16_t& time, uint16_t& date);

// The reverse, as mktime with tm_isdst = -1 (fields out of range run on into
// the next unit). A local time that a change of offset skips or repeats is
// taken with the offset in force before the change.
time_t HostDosTime(uint16_t time, uint16_t date);
