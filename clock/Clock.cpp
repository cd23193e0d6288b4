/*
 * Turns monotonic microseconds and the system time into 32-bit readings, unless a replacement
 * source is set, which then answers instead.
 */
#include "clock/Clock.h"

#include <ctime>

#include "platform/MonotonicClock.h"

namespace {

int32_t (*processClockSource)() = nullptr;
int32_t (*wallClockSource)() = nullptr;

// The static is initialised once, so later readings all subtract the same start.
int64_t ProcessStartMicroseconds() {
    // Taken at the first reading, which the start-up construction makes.
    static const int64_t start = MonotonicMicroseconds();
    return start;
}

}  // namespace

int32_t ProcessClockMs() {
    if (processClockSource) return processClockSource();
    const int64_t ms = (MonotonicMicroseconds() - ProcessStartMicroseconds()) / 1000;
    // Keeps the low 32 bits: 2147483648 ms reads as -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

int32_t WallClockSeconds() {
    if (wallClockSource) return wallClockSource();
    return static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
}

void SetProcessClockSource(int32_t (*source)()) { processClockSource = source; }
void SetWallClockSource(int32_t (*source)()) { wallClockSource = source; }
