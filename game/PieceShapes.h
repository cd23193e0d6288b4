#pragma once
#include <cstdint>

// The seven kinds of falling piece.
enum PieceKind : int16_t {
    Line = 0,
    Cube = 1,
    Tee = 2,
    Brick = 3,
    Ell = 4,
    Jay = 5,
    Skew = 6,
};
constexpr int PieceKindCount = 7;

struct CellOffset {
    int8_t dx, dy, dz;
};

// One kind's shape: orientationCount rows of cellCount offsets each, stored
// row after row in cells.
struct PieceShape {
    int32_t cellCount;
    int32_t orientationCount;
    int32_t cellValue;  // the cell value (1 to 7) the falling piece shows, and so its colour
    const CellOffset* cells;

    const CellOffset* Orientation(int o) const { return cells + o * cellCount; }
};

extern const PieceShape pieceShapes[PieceKindCount];
