#include "platform/HostSwitch.h"

// Windows' screen-saver settings hand over a preview window with /p, which
// the saver declines; no host there uses the window-id switch.
bool IsWindowIdSwitch(const char*) { return false; }
