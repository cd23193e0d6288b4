#pragma once

// Reference placement search, a literal reading of the rules; same effects
// as FindPlacement, many times slower.
void FindPlacementPlain(bool avoidHoles);
