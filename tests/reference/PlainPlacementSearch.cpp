// The placement search read plainly, grid by grid: every candidate is
// rasterised, collided layer by layer and scanned for holes. Slow, but the
// reference that the fast search must match in every case.
#include "PlainPlacementSearch.h"

#include "shell/ProcessObjects.h"

bool HasOverhang(const BlockGrid& grid) {
    for (int32_t x = 0; x < grid.width; ++x)
        for (int32_t y = 0; y < grid.height; ++y)
            for (int32_t z = 0; z < grid.depth; ++z) {
                // Both cells are always read: the read above the top layer is
                // what leaves gridStatus at StatusOutOfBounds once a scan
                // reaches the top.
                int32_t here = grid.Get(x, y, z);
                int32_t above = grid.Get(x, y + 1, z);
                if (here == 0 && above > 0) return true;
            }
    return false;
}

void FillBelow(BlockGrid& grid) {
    // y ascends while layer y is written from layer y + 1, which this pass has
    // not written yet, so every decision sees the grid as it was before it.
    for (int32_t x = 0; x < grid.width; ++x)
        for (int32_t y = 0; y < grid.height; ++y)
            for (int32_t z = 0; z < grid.depth; ++z) {
                int32_t above = grid.Get(x, y + 1, z);
                if (above != 0 && above != -1) grid.Set(x, y, z, SettledCell);
            }
}

void FindPlacementPlain(bool avoidHoles) {
    FallingPiece& piece = fallingPiece;
    const int32_t x0 = piece.x, y0 = piece.y, z0 = piece.z;
    const int16_t o0 = piece.orientation;
    const int16_t savedStatus = GetGridStatus();

    AutoplayTarget = AutoplayTargetRecord{x0, y0, z0, o0};
    bool found = false;

    // Covered holes count as filled: every column is made solid from its
    // highest settled cell down to the floor.
    BlockGrid supportGrid(WellWidth, WellHeight, WellDepth);
    supportGrid.Clear();
    supportGrid.StampSettled(settledGrid);
    if (HasOverhang(supportGrid))
        for (int pass = 0; pass < WellHeight; ++pass) FillBelow(supportGrid);

    for (int32_t x = 0; x < WellWidth; ++x) {
        for (int32_t z = 0; z < WellDepth; ++z) {
            for (int32_t o = 0; o < piece.orientationCount; ++o) {
                probeGrid.Clear();
                probeGrid.StampSettled(supportGrid);

                piece.x = x;
                piece.z = z;
                piece.orientation = static_cast<int16_t>(o);
                piece.y = y0;
                pieceGrid.Clear();
                ClearGridStatus();
                piece.Rasterise();

                probeGrid.Collide(probeGrid, pieceGrid);
                if (IsGridStatusSet()) continue;  // does not fit where the search began

                ClearGridStatus();
                do {
                    piece.MoveDown();
                    probeGrid.Collide(probeGrid, pieceGrid);
                } while (!IsGridStatusSet());
                piece.MoveUp();
                probeGrid.StampSettled(pieceGrid);

                if (avoidHoles && HasOverhang(probeGrid)) continue;

                if (piece.y < AutoplayTarget.y) {
                    AutoplayTarget = AutoplayTargetRecord{x, piece.y, z, o};
                    found = true;
                }
            }
        }
    }

    piece.x = x0;
    piece.y = y0;
    piece.z = z0;
    piece.orientation = o0;
    piece.Rasterise();
    SetGridStatus(savedStatus);

    if (!found && avoidHoles) FindPlacementPlain(false);
}
