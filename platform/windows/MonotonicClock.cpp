/*
 * Turns the performance counter into microseconds, reading its fixed frequency once.
 */
#include "platform/MonotonicClock.h"

#include <windows.h>

int64_t MonotonicMicroseconds() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return int64_t(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Whole seconds and the remainder are scaled apart so the product stays within 64 bits:
    // 25000000 ticks at 10000000 a second give 2000000 + 500000.
    return int64_t(now.QuadPart / frequency) * 1000000 + int64_t(now.QuadPart % frequency) * 1000000 / frequency;
}
