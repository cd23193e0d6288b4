#pragma once
#include <cstdint>

// Where the autoplayer steers the current piece: the anchor and orientation
// of its landing place, and the anchor height at which it will rest there.
struct AutoplayTargetRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t orientation = 0;
};

// Tries every x, z and orientation of the falling piece, lets it fall
// straight down from where it stands, and sets AutoplayTarget to the place
// where its anchor rests lowest (first found wins ties). With avoidHoles only
// places that leave no empty cell under the piece count, falling back to a
// search without that rule when there are none. Leaves the piece, pieceGrid
// and gridStatus as it found them.
void FindPlacement(bool avoidHoles);
