#pragma once
#include <cstdint>
#include <deque>

#include "game/BlockGrid.h"
#include "game/PieceShapes.h"

// Kinds on their way from the draw to the top of the well. It holds a kind
// only for the moment inside Spawn in which the drawn kind passes through it.
using PieceFeed = std::deque<int16_t>;

// Draw weights of the kinds, in kind order (total 143).
constexpr int32_t kindWeights[PieceKindCount] = {60, 2, 25, 1, 15, 15, 25};

// The one active piece. It keeps its grid holding exactly its own cells:
// every change of kind, orientation or position is followed by Rasterise.
// It never checks whether a move is allowed; its callers clear gridStatus,
// move it, test, and undo.
class FallingPiece {
public:
    int16_t kind = Line;
    int16_t orientation = 0;
    int32_t orientationCount = 0;
    int32_t x = 0, y = 0, z = 0;
    BlockGrid& grid;

    // Seeds the C library generator from the wall clock and spawns the first piece.
    explicit FallingPiece(BlockGrid& grid);

    void Spawn();
    static int16_t ChooseKind(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4,
                              int32_t w5, int32_t w6);
    void SpawnKind(int16_t kind);

    void MoveXPlus();
    void MoveXMinus();
    void MoveUp();
    void MoveDown();
    void MoveZPlus();
    void MoveZMinus();
    void Rotate();

    // Makes grid hold exactly the cells of the current kind and orientation at
    // the anchor; cells outside the grid are skipped and set gridStatus to
    // StatusOutOfBounds.
    void Rasterise();
};
