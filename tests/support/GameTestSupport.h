#pragma once
// Helpers shared by the game, autoplayer and shell tests: put the
// process-wide game into a known state and read it back.
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "WindowRecorder.h"
#include "game/GameRules.h"
#include "shell/ProcessObjects.h"

// Empties the well and stands a piece of the given kind at its spawn place.
inline void ResetWell(int16_t kind) {
    settledGrid.Clear();
    sceneGrid.Clear();
    probeGrid.Clear();
    fallingPiece.SpawnKind(kind);
    rotationAttempts = 0;
    ClearGridStatus();
    gameStats = GameStats();
    viewState = ViewState();
}

// Stands the falling piece at an anchor and orientation and clears the
// status its cells outside the well may have set.
inline void PlacePiece(int x, int y, int z, int orientation) {
    fallingPiece.x = x;
    fallingPiece.y = y;
    fallingPiece.z = z;
    fallingPiece.orientation = static_cast<int16_t>(orientation);
    fallingPiece.Rasterise();
    ClearGridStatus();
}

inline void FillCell(int x, int y, int z) { settledGrid.Set(x, y, z, SettledCell); }

// Fills layer y except the listed (x, z) cells.
inline void FillLayerExcept(int y, std::vector<std::pair<int, int>> gaps) {
    for (int x = 0; x < WellWidth; ++x)
        for (int z = 0; z < WellDepth; ++z) {
            bool gap = false;
            for (auto& g : gaps) gap = gap || (g.first == x && g.second == z);
            if (!gap) FillCell(x, y, z);
        }
}

inline int CountFilled(const BlockGrid& g) {
    int n = 0;
    for (int32_t v : g.cells) n += v != 0;
    return n;
}

struct GridCell {
    int x, y, z;
    bool operator<(const GridCell& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
    bool operator==(const GridCell& o) const { return x == o.x && y == o.y && z == o.z; }
};

// The filled cells of pieceGrid.
inline std::set<GridCell> PieceCellsInGrid() {
    std::set<GridCell> cells;
    for (int x = 0; x < WellWidth; ++x)
        for (int y = 0; y < WellHeight; ++y)
            for (int z = 0; z < WellDepth; ++z)
                if (pieceGrid.cells[pieceGrid.Index(x, y, z)] != 0) cells.insert({x, y, z});
    return cells;
}

// The cells inside the well that the falling piece's kind, orientation and
// anchor call for, taken from the orientation table.
inline std::set<GridCell> ExpectedPieceCells() {
    std::set<GridCell> cells;
    const PieceShape& shape = pieceShapes[fallingPiece.kind];
    if (fallingPiece.orientation < 0 || fallingPiece.orientation >= shape.orientationCount) return cells;
    const CellOffset* row = shape.Orientation(fallingPiece.orientation);
    for (int i = 0; i < shape.cellCount; ++i) {
        const GridCell c{fallingPiece.x + row[i].dx, fallingPiece.y + row[i].dy, fallingPiece.z + row[i].dz};
        if (c.x >= 0 && c.x < WellWidth && c.y >= 0 && c.y < WellHeight && c.z >= 0 && c.z < WellDepth)
            cells.insert(c);
    }
    return cells;
}
