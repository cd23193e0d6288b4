/*
 * Sets LP_NUM_THREADS to 0; the last argument keeps an existing value.
 */
#include "platform/Rasteriser.h"

#include <cstdlib>

void PreferRasterisingOnOneThread() { setenv("LP_NUM_THREADS", "0", 0); }
