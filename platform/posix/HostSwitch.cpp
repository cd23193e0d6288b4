/*
 * Matches a non-null argument as a whole: --window-id=5 is no match.
 */
#include "platform/HostSwitch.h"

#include <cstring>

bool IsWindowIdSwitch(const char* argument) {
    return std::strcmp(argument, WindowIdSwitch) == 0 || std::strcmp(argument, ShortWindowIdSwitch) == 0;
}
