#pragma once
// The launcher's command line: 3dvoxtrass-idle [--after DURATION].
#include <string>

struct LauncherOptions {
    unsigned delayMilliseconds = 5 * 60 * 1000;
    bool help = false;
    bool version = false;
};

// The longest delay taken: a day. The desktops' idle interfaces count in
// milliseconds, some in 32 bits.
constexpr unsigned LongestDelaySeconds = 24 * 60 * 60;

// A duration as people write it: 90s, 5m, 1h, or plain seconds; whole
// units from one second to LongestDelaySeconds. False, with why, otherwise.
bool ParseDuration(const std::string& text, unsigned& milliseconds, std::string& why);

// False, with why, for anything but --after DURATION (or --after=DURATION),
// --help and --version.
bool ParseLauncherOptions(int argc, char** argv, LauncherOptions& options, std::string& why);
