/*
 * Recognises the two window-id switches by exact match and parses the id that names a host window.
 * The parser takes decimal or 0x hexadecimal with blanks around it, and writes the id only on
 * success.
 */
#include <cstdint>
#include <cstring>

#include "platform/HostWindow.h"

bool IsWindowIdSwitch(const char* argument) {
    return std::strcmp(argument, WindowIdSwitch) == 0 || std::strcmp(argument, ShortWindowIdSwitch) == 0;
}

bool ParseHostWindowId(const char* text, unsigned long& id) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint64_t value = 0;
    int digits = 0;
    for (;; ++p, ++digits) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        value = value * base + digit;
        // Checked after every digit, so the value before each step fits 32 bits and the
        // multiplication cannot wrap 64, however long the text.
        if (value > UINT32_MAX) return false;
    }
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    // Refuses trailing text such as "12z", a bare "0x", which has no digits, and zero.
    if (*p != '\0' || digits == 0 || value == 0) return false;
    id = static_cast<unsigned long>(value);
    return true;
}
