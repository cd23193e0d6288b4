#include "autoplay/PlacementSearch.h"

#include <algorithm>

#include "shell/ProcessObjects.h"

// The search runs inside the autoplayer tick in which a piece enters, so it
// must not stall the frame loop. Instead of rasterising and colliding whole
// grids for every candidate, it works on column heights:
//
// - The support the piece falls onto is the well with every covered hole
//   counted as filled, so each column (x, z) is solid from the floor up to
//   its highest settled cell: it is described completely by its height h.
// - A piece fits at anchor height y exactly when all its cells are inside the
//   well and every cell lies at or above its column's height. Fitting at y
//   implies fitting everywhere above, so the straight fall ends at the lowest
//   such y: the largest (h - dy) over the piece's cells.
// - The landed piece leaves a new hole exactly when one of its cells whose
//   cell below is not part of the piece does not sit right on its column.
//
// Candidates are visited in the same order and compared by the same strict
// rule as the plain grid-by-grid reading, so the chosen target is identical.

namespace {

constexpr int32_t ColumnCount = WellWidth * WellDepth;

// Where column (x, z) of the well lives in a table of column heights.
constexpr int32_t ColumnIndex(int32_t x, int32_t z) { return x + WellWidth * z; }

struct Footprint {
    // Cells with no piece cell directly below them: the cells that stand on
    // the support (or on nothing) once the piece has landed.
    int32_t bottomCount = 0;
    CellOffset bottom[16];
    int32_t minDx = 0, maxDx = 0, minDz = 0, maxDz = 0, maxDy = 0;
};

struct FootprintTable {
    Footprint entries[PieceKindCount][12];

    FootprintTable() {
        for (int kind = 0; kind < PieceKindCount; ++kind) {
            const PieceShape& shape = pieceShapes[kind];
            for (int o = 0; o < shape.orientationCount; ++o) {
                const CellOffset* cells = shape.Orientation(o);
                Footprint& f = entries[kind][o];
                f.minDx = f.maxDx = cells[0].dx;
                f.minDz = f.maxDz = cells[0].dz;
                f.maxDy = cells[0].dy;
                for (int i = 0; i < shape.cellCount; ++i) {
                    const CellOffset c = cells[i];
                    f.minDx = std::min<int32_t>(f.minDx, c.dx);
                    f.maxDx = std::max<int32_t>(f.maxDx, c.dx);
                    f.minDz = std::min<int32_t>(f.minDz, c.dz);
                    f.maxDz = std::max<int32_t>(f.maxDz, c.dz);
                    f.maxDy = std::max<int32_t>(f.maxDy, c.dy);
                    bool supportedByPiece = false;
                    for (int j = 0; j < shape.cellCount; ++j)
                        supportedByPiece |= cells[j].dx == c.dx && cells[j].dz == c.dz &&
                                            cells[j].dy == c.dy - 1;
                    if (!supportedByPiece) f.bottom[f.bottomCount++] = c;
                }
            }
        }
    }
};

const FootprintTable& Footprints() {
    static const FootprintTable table;
    return table;
}

// Height of every column of settledGrid: one above its highest settled cell.
void ColumnHeights(int32_t heights[ColumnCount]) {
    const int32_t* cells = settledGrid.cells.data();
    for (int32_t z = 0; z < WellDepth; ++z)
        for (int32_t x = 0; x < WellWidth; ++x) {
            int32_t h = WellHeight;
            while (h > 0 && cells[BlockGrid::CellIndex(x, h - 1, z)] == 0) --h;
            heights[ColumnIndex(x, z)] = h;
        }
}

}  // namespace

void FindPlacement(bool avoidHoles) {
    const FallingPiece& piece = fallingPiece;
    const AutoplayTargetRecord own{piece.x, piece.y, piece.z, piece.orientation};
    const int32_t y0 = piece.y;
    const Footprint* footprints = Footprints().entries[piece.kind];

    int32_t heights[ColumnCount];
    ColumnHeights(heights);

    // Best place overall, and best place that adds no hole; both start at the
    // piece's own place, which a candidate beats only by resting lower.
    AutoplayTargetRecord best = own, bestWithoutHoles = own;
    bool foundWithoutHoles = false;

    const PieceShape& shape = pieceShapes[piece.kind];
    for (int32_t x = 0; x < WellWidth; ++x) {
        for (int32_t z = 0; z < WellDepth; ++z) {
            for (int32_t o = 0; o < piece.orientationCount; ++o) {
                const Footprint& f = footprints[o];
                if (x + f.minDx < 0 || x + f.maxDx >= WellWidth || z + f.minDz < 0 ||
                    z + f.maxDz >= WellDepth || y0 + f.maxDy >= WellHeight)
                    continue;
                const CellOffset* cells = shape.Orientation(o);
                int32_t rest = INT32_MIN;
                for (int32_t i = 0; i < shape.cellCount; ++i) {
                    const CellOffset c = cells[i];
                    rest = std::max(rest, heights[ColumnIndex(x + c.dx, z + c.dz)] - c.dy);
                }
                if (rest > y0) continue;  // does not fit where the search began

                if (rest < best.y) best = AutoplayTargetRecord{x, rest, z, o};
                if (!avoidHoles || rest >= bestWithoutHoles.y) continue;
                bool addsHole = false;
                for (int32_t i = 0; i < f.bottomCount && !addsHole; ++i) {
                    const CellOffset c = f.bottom[i];
                    addsHole = rest + c.dy != heights[ColumnIndex(x + c.dx, z + c.dz)];
                }
                if (!addsHole) {
                    bestWithoutHoles = AutoplayTargetRecord{x, rest, z, o};
                    foundWithoutHoles = true;
                }
            }
        }
    }
    AutoplayTarget = (avoidHoles && foundWithoutHoles) ? bestWithoutHoles : best;
}
