/*
 * Holds the one definition of the counters that Install zeroes.
 */
#include "TestSupport.h"

int WindowRecorder::redraws = 0;
int WindowRecorder::projectionSetups = 0;
