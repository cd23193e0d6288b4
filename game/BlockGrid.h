#pragma once
#include <cstdint>
#include <cstddef>
#include <vector>

constexpr int32_t WellWidth = 4;
constexpr int32_t WellHeight = 20;
constexpr int32_t WellDepth = 6;

// Cell values: 0 empty, 1..7 the colour of a falling piece's kind, 8 a landed cell.
constexpr int32_t EmptyCell = 0;
constexpr int32_t SettledCell = 8;

// The status word that every grid shares. Grid operations never fail loudly:
// an access outside a grid or a collision only sets it, and callers clear it
// before a step and test it afterwards.
constexpr int16_t StatusClear = 0;
constexpr int16_t StatusOutOfBounds = 1;
constexpr int16_t StatusCollision = 2;
constexpr int16_t StatusLanded = 3;

// The word itself, gridStatus, is a process-wide object (shell/ProcessObjects.h).
void SetGridStatus(int16_t value);
void ClearGridStatus();
bool IsGridStatusSet();
int16_t GetGridStatus();

// A width x height x depth box of cells, x fastest, then y (upward), then z
// (CellIndex). Scans visit x outermost, then y, then z innermost, through the
// bounds-checked Get and Set. Collide, Merge and StampSettled on grids of one
// size scan the cells directly instead: no cell can lie outside, so the
// result is the same. On grids of different sizes they keep the cell-by-cell
// scan, where a read outside the other grid sets gridStatus and gives -1.
class BlockGrid {
public:
    using CellDrawer = void (*)(int x, int y, int z, int value);

    const int32_t width;
    const int32_t height;
    const int32_t depth;
    std::vector<int32_t> cells;

    BlockGrid(int32_t width, int32_t height, int32_t depth);
    BlockGrid(const BlockGrid&) = delete;
    BlockGrid& operator=(const BlockGrid&) = delete;

    void Clear();
    int32_t Get(int32_t x, int32_t y, int32_t z) const;
    int32_t Set(int32_t x, int32_t y, int32_t z, int32_t value);

    void DrawCells(CellDrawer drawer) const;
    // Sets gridStatus to StatusCollision when a cell is filled in both a and b.
    void Collide(const BlockGrid& a, const BlockGrid& b) const;
    void Merge(const BlockGrid& a, const BlockGrid& b);
    void StampSettled(const BlockGrid& source);

    bool IsLayerFull(int32_t y) const;
    void RemoveLayer(int32_t y);
    // Removes every full layer, lowest first; returns how many went.
    int RemoveFullLayers();

    bool SameExtents(const BlockGrid& other) const;

    // Where cell (x, y, z) of a grid of the given width and height lives in
    // its cells: x fastest, then y, then z. The only place the layout is
    // written out.
    static constexpr size_t CellIndex(int32_t x, int32_t y, int32_t z, int32_t gridWidth = WellWidth,
                                      int32_t gridHeight = WellHeight) {
        return static_cast<size_t>(x + gridWidth * (y + gridHeight * z));
    }
    size_t Index(int32_t x, int32_t y, int32_t z) const { return CellIndex(x, y, z, width, height); }

    bool Inside(int32_t x, int32_t y, int32_t z) const {
        return x >= 0 && x < width && y >= 0 && y < height && z >= 0 && z < depth;
    }
};
