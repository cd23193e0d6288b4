/*
 * Supplies a process clock in milliseconds, counted from its first real reading, and a wall clock
 * in whole seconds. A source installed through a setter replaces that clock until nullptr is set.
 */
#include "shell/Clock.h"

#include <chrono>
#include <ctime>

namespace {

int32_t (*processClockSource)() = nullptr;
int32_t (*wallClockSource)() = nullptr;

std::chrono::steady_clock::time_point ProcessStart() {
    // Taken at the first reading, which the start-up construction makes.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}

}  // namespace

int32_t ProcessClockMs() {
    if (processClockSource) return processClockSource();
    const auto elapsed = std::chrono::steady_clock::now() - ProcessStart();
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // Keeps the low 32 bits, so the count wraps to negative after 2147483647 ms, about 24.9 days.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

int32_t WallClockSeconds() {
    if (wallClockSource) return wallClockSource();
    return static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
}

void SetProcessClockSource(int32_t (*source)()) { processClockSource = source; }
void SetWallClockSource(int32_t (*source)()) { wallClockSource = source; }
