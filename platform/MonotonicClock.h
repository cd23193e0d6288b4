#pragma once
#include <cstdint>

// Microseconds from a clock that never goes back and keeps counting while
// the process waits (unlike the C library's clock() on POSIX systems, which
// counts CPU time). Its zero is arbitrary: the process clock counts from its
// first reading.
int64_t MonotonicMicroseconds();
