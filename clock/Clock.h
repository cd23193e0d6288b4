#pragma once
#include <cstdint>

// The process clock: milliseconds since the process started, from a monotonic
// clock, as a signed 32-bit value that wraps after 24.8 days. (The C library's
// clock() counts CPU time on this platform, which would stall the game while
// the process waits.)
int32_t ProcessClockMs();

// Wall-clock time in whole seconds, as a signed 32-bit value.
int32_t WallClockSeconds();

// True once the deadline has come. Deadlines are compared by signed
// difference, so they keep working across the wrap of the 32-bit clock.
inline bool DeadlinePassed(int32_t now, int32_t deadline) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(deadline)) >= 0;
}

// Milliseconds from now until the deadline; 0 or less once it has come.
inline int32_t MillisecondsUntil(int32_t now, int32_t deadline) {
    return static_cast<int32_t>(static_cast<uint32_t>(deadline) - static_cast<uint32_t>(now));
}

// Negative intervals reach back at most this far. A negative interval puts
// the deadline in the past, due at once; but the ring of 32-bit readings
// only reaches 2^31 - 1 back, and every later reading moves further on, so a
// deadline almost that far back would soon read as 24 days ahead and hold
// the steps back. Half of that reach leaves 12 days between calls.
constexpr int32_t DeadlineFurthestBack = -(1 << 30);

// now + interval, wrapping like the clock instead of overflowing.
inline int32_t DeadlineAfter(int32_t now, int32_t interval) {
    if (interval < DeadlineFurthestBack) interval = DeadlineFurthestBack;
    return static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(interval));
}

// Seams for tests: replace a clock with a function of their own (nullptr
// restores the real one).
void SetProcessClockSource(int32_t (*source)());
void SetWallClockSource(int32_t (*source)());
