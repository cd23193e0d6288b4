/*
 * Keeps a box of cells in one flat array and does the whole-grid work of a drop: testing two grids
 * for overlap, stamping a landed piece and closing up full layers. Trouble is reported through the
 * shared gridStatus word, which is sticky: a call that succeeds leaves an earlier code standing.
 * One test after a step therefore catches both a cell drawn outside and a collision, provided the
 * word was cleared before the step.
 */
#include "game/BlockGrid.h"

#include <algorithm>

#include "shell/ProcessObjects.h"

void SetGridStatus(int16_t value) { gridStatus = value; }
void ClearGridStatus() { gridStatus = StatusClear; }
bool IsGridStatusSet() { return gridStatus != StatusClear; }
int16_t GetGridStatus() { return gridStatus; }

// Casting w first makes the whole product size_t; a 4 x 20 x 6 grid gets 480 cells.
BlockGrid::BlockGrid(int32_t w, int32_t h, int32_t d)
    : width(w), height(h), depth(d), cells(static_cast<size_t>(w) * h * d, 0) {}

void BlockGrid::Clear() { std::fill(cells.begin(), cells.end(), EmptyCell); }

bool BlockGrid::SameExtents(const BlockGrid& other) const {
    return width == other.width && height == other.height && depth == other.depth;
}

int32_t BlockGrid::Get(int32_t x, int32_t y, int32_t z) const {
    if (!Inside(x, y, z)) {
        gridStatus = StatusOutOfBounds;
        return -1;
    }
    // With width 4 and height 20, cell (1, 2, 3) is at 1 + 4 * (2 + 20 * 3) = 249.
    return cells[Index(x, y, z)];
}

int32_t BlockGrid::Set(int32_t x, int32_t y, int32_t z, int32_t value) {
    if (!Inside(x, y, z)) {
        gridStatus = StatusOutOfBounds;
        return -1;
    }
    cells[Index(x, y, z)] = value;
    return 0;
}

void BlockGrid::DrawCells(CellDrawer drawer) const {
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t z = 0; z < depth; ++z) {
                int32_t v = Get(x, y, z);
                if (v != 0) drawer(x, y, z, v);
            }
}

// Writes no cells: this grid's extents only set the region scanned.
void BlockGrid::Collide(const BlockGrid& a, const BlockGrid& b) const {
    // Grids of one size never read outside, so the order of the scan cannot
    // matter: only whether a common filled cell exists.
    if (SameExtents(a) && SameExtents(b)) {
        for (size_t i = 0; i < cells.size(); ++i)
            if (a.cells[i] != 0 && b.cells[i] != 0) {
                gridStatus = StatusCollision;
                return;
            }
        return;
    }
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t z = 0; z < depth; ++z) {
                int32_t va = a.Get(x, y, z);
                int32_t vb = b.Get(x, y, z);
                if (va != 0 && vb != 0) {
                    gridStatus = StatusCollision;
                    return;
                }
            }
}

// Where both are filled b wins, being written second; where both are empty the old cell stays, so
// this overlays rather than rebuilds.
void BlockGrid::Merge(const BlockGrid& a, const BlockGrid& b) {
    if (SameExtents(a) && SameExtents(b)) {
        for (size_t i = 0; i < cells.size(); ++i) {
            if (a.cells[i] != 0) cells[i] = a.cells[i];
            if (b.cells[i] != 0) cells[i] = b.cells[i];
        }
        return;
    }
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t z = 0; z < depth; ++z) {
                int32_t va = a.Get(x, y, z);
                if (va != 0) Set(x, y, z, va);
                int32_t vb = b.Get(x, y, z);
                if (vb != 0) Set(x, y, z, vb);
            }
}

void BlockGrid::StampSettled(const BlockGrid& source) {
    if (SameExtents(source)) {
        for (size_t i = 0; i < cells.size(); ++i)
            if (source.cells[i] != 0) cells[i] = SettledCell;
        return;
    }
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t z = 0; z < depth; ++z)
                if (source.Get(x, y, z) != 0) Set(x, y, z, SettledCell);
}

// y must lie in 0 to height - 1: outside it each read gives -1, which counts as filled.
bool BlockGrid::IsLayerFull(int32_t y) const {
    for (int32_t x = 0; x < width; ++x)
        for (int32_t z = 0; z < depth; ++z)
            if (Get(x, y, z) == 0) return false;
    return true;
}

void BlockGrid::RemoveLayer(int32_t y) {
    // Going upward reads each layer before it is overwritten. With height 20 and y = 18, layer 19
    // is copied down and then emptied below; y = 19 copies nothing.
    for (int32_t layer = y; layer <= height - 2; ++layer)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t z = 0; z < depth; ++z) Set(x, layer, z, Get(x, layer + 1, z));
    for (int32_t x = 0; x < width; ++x)
        for (int32_t z = 0; z < depth; ++z) Set(x, height - 1, z, EmptyCell);
}

int BlockGrid::RemoveFullLayers() {
    int removed = 0;
    int32_t y = 0;
    // Whatever drops into y needs testing too: with layers 3 and 4 full, removing 3 brings 4 down
    // to 3, where stepping on would miss it.
    while (y < height) {
        if (IsLayerFull(y)) {
            RemoveLayer(y);
            ++removed;
            y = 0;  // rescan from the floor after every removal
        } else {
            ++y;
        }
    }
    return removed;
}
