#pragma once

#include "game/BlockGrid.h"

// Reference placement search, a literal reading of the rules; same effects
// as FindPlacement, many times slower.
void FindPlacementPlain(bool avoidHoles);

// The plain search's own grid helpers.
// True when some empty cell lies directly under a filled one.
bool HasOverhang(const BlockGrid& grid);
// One pass that extends every filled run of a column down by one cell.
void FillBelow(BlockGrid& grid);
