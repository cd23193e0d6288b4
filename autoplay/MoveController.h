#pragma once

// One autoplayer tick: steers the falling piece toward AutoplayTarget by at
// most one change (turn, shift along x, shift along z, drop one layer), in
// that order of preference, issuing the same keys a player would type.
void AutoplayStep();
