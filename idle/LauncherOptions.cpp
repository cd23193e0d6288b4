/*
 * Turns the command line into LauncherOptions. ParseLauncherOptions walks the words from left to
 * right and hands each duration to ParseDuration, so a later --after overrides an earlier one.
 * Both stop at the first error with the reason in why, and options may by then hold values from
 * earlier words.
 */
#include "idle/LauncherOptions.h"

#include <cctype>

bool ParseDuration(const std::string& text, unsigned& milliseconds, std::string& why) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    const std::string unit = text.substr(digits);
    unsigned long long scale = 0;
    if (unit.empty() || unit == "s") scale = 1;
    else if (unit == "m") scale = 60;
    else if (unit == "h") scale = 60 * 60;
    // Nine digits at most keep stoull from throwing and the product in range: 999999999h is about
    // 3.6e12 seconds, which the check below refuses.
    if (digits == 0 || scale == 0 || digits > 9) {
        why = "'" + text + "' is not a duration: write it as 90s, 5m or 1h";
        return false;
    }
    const unsigned long long seconds = std::stoull(text.substr(0, digits)) * scale;
    if (seconds < 1 || seconds > LongestDelaySeconds) {
        why = "'" + text + "' is out of range: from 1s to " + std::to_string(LongestDelaySeconds / 3600) + "h";
        return false;
    }
    milliseconds = static_cast<unsigned>(seconds * 1000);
    return true;
}

bool ParseLauncherOptions(int argc, char** argv, LauncherOptions& options, std::string& why) {
    static const char After[] = "--after";
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            options.help = true;
        } else if (word == "--version") {
            options.version = true;
        } else if (word == After) {
            if (i + 1 == argc) {
                why = "--after needs a duration, such as 5m";
                return false;
            }
            if (!ParseDuration(argv[++i], options.delayMilliseconds, why)) return false;
        } else if (word.compare(0, sizeof After, std::string(After) + "=") == 0) {
            // sizeof counts the terminating zero, which here makes up for the equals sign: 8 is
            // both the length compared and where the value starts, so --after=5m yields 5m.
            if (!ParseDuration(word.substr(sizeof After), options.delayMilliseconds, why)) return false;
        } else {
            why = "unknown argument '" + word + "'";
            return false;
        }
    }
    return true;
}
