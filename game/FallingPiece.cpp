/*
 * Draws a weighted random piece, anchors it at the top of the well and moves it by changing anchor
 * or orientation and then redrawing its grid from pieceShapes. Moves apply unconditionally, and
 * nothing here clears gridStatus.
 */
#include "game/FallingPiece.h"

#include <cstdlib>
#include <ctime>

#include "shell/ProcessObjects.h"

FallingPiece::FallingPiece(BlockGrid& g) : grid(g) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    Spawn();
}

// Compares r with running sums of the weights, whose total must be above zero. With kindWeights, r
// = 61 fails r < 60 but passes r < 62, giving kind 1; 118 to 142 fall through to kind 6.
int16_t FallingPiece::ChooseKind(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4,
                                 int32_t w5, int32_t w6) {
    const int32_t weights[PieceKindCount] = {w0, w1, w2, w3, w4, w5, w6};
    int32_t total = 0;
    for (int32_t w : weights) total += w;
    const int32_t r = std::rand() % total;
    int32_t threshold = 0;
    for (int16_t k = 0; k < PieceKindCount - 1; ++k) {
        threshold += weights[k];
        if (r < threshold) return k;
    }
    return PieceKindCount - 1;
}

void FallingPiece::Spawn() {
    const int16_t drawn = ChooseKind(kindWeights[0], kindWeights[1], kindWeights[2], kindWeights[3],
                                     kindWeights[4], kindWeights[5], kindWeights[6]);
    pieceFeed.push_back(drawn);
    SpawnKind(pieceFeed.front());
    pieceFeed.pop_front();
}

void FallingPiece::SpawnKind(int16_t newKind) {
    kind = newKind;
    orientation = 0;
    x = grid.width / 2;
    if (newKind == Brick || newKind == Skew) {
        // In a 4 x 20 x 6 well the anchor is (2, 18, 1) here and (2, 19, 2) for the other kinds.
        y = grid.height - 2;
        z = grid.depth / 2 - 2;
    } else {
        y = grid.height - 1;
        z = grid.depth / 2 - 1;
    }
    Rasterise();
}

void FallingPiece::MoveXPlus() { ++x; Rasterise(); }
void FallingPiece::MoveXMinus() { --x; Rasterise(); }
void FallingPiece::MoveUp() { ++y; Rasterise(); }
void FallingPiece::MoveDown() { --y; Rasterise(); }
void FallingPiece::MoveZPlus() { ++z; Rasterise(); }
void FallingPiece::MoveZMinus() { --z; Rasterise(); }

void FallingPiece::Rotate() {
    // Relies on an earlier Rasterise having set orientationCount, since a zero count would divide
    // by zero.
    orientation = static_cast<int16_t>((orientation + 1) % orientationCount);
    Rasterise();
}

void FallingPiece::Rasterise() {
    grid.Clear();
    const PieceShape& shape = pieceShapes[kind];
    orientationCount = shape.orientationCount;
    // An orientation out of range leaves the grid empty and gridStatus unchanged.
    if (orientation < 0 || orientation >= orientationCount) return;
    const CellOffset* cell = shape.Orientation(orientation);
    for (int32_t i = 0; i < shape.cellCount; ++i)
        grid.Set(x + cell[i].dx, y + cell[i].dy, z + cell[i].dz, shape.cellValue);
}
