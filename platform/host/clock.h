// A monotonic clock in milliseconds, for the waits of the terminal and its keys.
#pragma once
#include <time.h>

inline long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}
