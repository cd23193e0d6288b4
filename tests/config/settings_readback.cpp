// Prints, as the eight lines of a settings file, what the saver's loader reads
// from 3dvoxtrass.cfg in the working directory.
#include <cstdio>

#include "shell/Settings.h"

int main() {
    std::fputs(FormatSettings(ReadSettingsFile()).c_str(), stdout);
    return 0;
}
