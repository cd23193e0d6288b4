// Prints, as the eight lines of a settings file, what the saver's loader reads
// from 3dvoxtrass.cfg in the working directory.
#include <cstdio>

#include "config/SettingsFile.h"

int main() {
    std::fputs(FormatSettings(LoadSettingsRecord()).c_str(), stdout);
    return 0;
}
