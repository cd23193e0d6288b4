#include "platform/Rasteriser.h"

// On Windows the driver is the graphics card's; where Mesa draws for a
// Windows program (under Wine), it reads the host's environment, which the
// program cannot set.
void PreferRasterisingOnOneThread() {}
