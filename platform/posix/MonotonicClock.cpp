/*
 * Turns CLOCK_MONOTONIC into whole microseconds: 2 s and 1999 ns give 2000001.
 */
#include "platform/MonotonicClock.h"

#include <time.h>

int64_t MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
