/*
 * Checks the block grid as a store of cells and as the place where full layers are taken out. Each
 * test builds grids of its own, writes a few cells and reads the result back through Get or the
 * cell array, so no cells carry over from one test to the next. The grid status is shared by all
 * grids and stays as it was after an access inside the well, so tests that judge it clear it or
 * set it first. The later tests remove layers and follow single marker cells down.
 */
#include <gtest/gtest.h>

#include "game/BlockGrid.h"

namespace {

// A grid of the game's own size, 4 x 20 x 6, with helpers that count filled cells. Every value but
// 0 counts as filled, a negative one included.
struct Well : BlockGrid {
    Well() : BlockGrid(WellWidth, WellHeight, WellDepth) {}
    void FillLayer(int y, int value = SettledCell) {
        for (int x = 0; x < width; ++x)
            for (int z = 0; z < depth; ++z) Set(x, y, z, value);
    }
    int Filled() const {
        int n = 0;
        for (int32_t v : cells) n += v != 0;
        return n;
    }
    int FilledInLayer(int y) const {
        int n = 0;
        for (int x = 0; x < width; ++x)
            for (int z = 0; z < depth; ++z) n += Get(x, y, z) != 0;
        return n;
    }
};

TEST(BlockGrid, GetAndSetOutsideTheWell) {
    struct Coord { int x, y, z; };
    // Each coordinate is out by one on a single axis. For (0, 20, 0) the plain index 4 * (20 + 20
    // * 0) = 80 still lies in the array, where it is the cell (0, 0, 1), so a check of the index
    // alone would miss it.
    for (Coord c : {Coord{4, 0, 0}, Coord{0, 20, 0}, Coord{0, 0, 6}, Coord{-1, 0, 0}, Coord{0, -1, 0},
                    Coord{0, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        Well g;
        ClearGridStatus();
        EXPECT_EQ(g.Get(c.x, c.y, c.z), -1);
        EXPECT_EQ(GetGridStatus(), StatusOutOfBounds);

        ClearGridStatus();
        EXPECT_EQ(g.Set(c.x, c.y, c.z, 5), -1);
        EXPECT_EQ(GetGridStatus(), StatusOutOfBounds);
        EXPECT_EQ(g.Filled(), 0) << "a write outside the well landed in a cell";

        // Later accesses inside the well do not clear the report.
        g.Set(1, 1, 1, 3);
        EXPECT_EQ(g.Get(1, 1, 1), 3);
        EXPECT_EQ(GetGridStatus(), StatusOutOfBounds);
    }
}

TEST(BlockGrid, CellsAreStoredXFastestThenYThenZ) {
    Well g;
    ClearGridStatus();
    EXPECT_EQ(g.Set(3, 19, 5, 7), 0);
    EXPECT_EQ(g.Get(3, 19, 5), 7);
    // The far corner has index 3 + 4 * (19 + 20 * 5) = 479, the last of 480 cells.
    EXPECT_EQ(g.cells.back(), 7);
    g.Set(1, 2, 3, 4);
    EXPECT_EQ(g.cells[1 + 4 * (2 + 20 * 3)], 4);
    EXPECT_EQ(GetGridStatus(), StatusClear);
}

TEST(BlockGrid, CollideReportsOnlyACommonFilledCell) {
    Well receiver, a, b;
    receiver.Set(0, 0, 0, 8);
    a.Set(1, 2, 3, 8);
    b.Set(1, 2, 4, 6);
    // Without a common filled cell Collide must leave the status it finds, so three different
    // starting values are tried.
    for (int16_t before : {StatusClear, StatusOutOfBounds, StatusLanded}) {
        SetGridStatus(before);
        receiver.Collide(a, b);
        EXPECT_EQ(GetGridStatus(), before);
    }
    b.Set(1, 2, 3, 6);
    SetGridStatus(StatusOutOfBounds);
    receiver.Collide(a, b);
    EXPECT_EQ(GetGridStatus(), StatusCollision);
    // The receiver only lends its extents.
    EXPECT_EQ(receiver.Filled(), 1);
    EXPECT_EQ(receiver.Get(0, 0, 0), 8);
}

TEST(BlockGrid, MergeLetsTheSecondGridWinAndKeepsUnfilledCells) {
    Well receiver, a, b;
    // The cells cover the cases in turn: filled in both grids, in a only, in b only and in
    // neither. At (1, 0, 0) a's 8 also replaces the receiver's 2.
    a.Set(0, 0, 0, 8);
    b.Set(0, 0, 0, 4);
    a.Set(1, 0, 0, 8);
    b.Set(2, 0, 0, 4);
    receiver.Set(3, 0, 0, 5);
    receiver.Set(1, 0, 0, 2);
    receiver.Merge(a, b);
    EXPECT_EQ(receiver.Get(0, 0, 0), 4);
    EXPECT_EQ(receiver.Get(1, 0, 0), 8);
    EXPECT_EQ(receiver.Get(2, 0, 0), 4);
    EXPECT_EQ(receiver.Get(3, 0, 0), 5);
    EXPECT_EQ(receiver.Filled(), 4);
}

TEST(BlockGrid, StampSettledMarksSourceCellsOnly) {
    Well receiver, source;
    source.Set(2, 3, 4, 4);
    source.Set(0, 19, 5, 1);
    receiver.Set(2, 3, 4, 5);
    receiver.Set(1, 1, 1, 6);
    receiver.StampSettled(source);
    EXPECT_EQ(receiver.Get(2, 3, 4), SettledCell);
    EXPECT_EQ(receiver.Get(0, 19, 5), SettledCell);
    EXPECT_EQ(receiver.Get(1, 1, 1), 6);
    EXPECT_EQ(receiver.Filled(), 3);
    EXPECT_EQ(source.Get(2, 3, 4), 4);
}

// Grids of different sizes take the cell-by-cell path: a read outside the
// other grid sets gridStatus to StatusOutOfBounds and gives -1, which counts
// as filled.
TEST(BlockGrid, GridsOfDifferentSizesGoThroughTheBoundsCheckedCells) {
    BlockGrid big(3, 3, 3), tiny(1, 1, 1);
    big.Set(1, 1, 1, 5);
    big.Set(2, 2, 2, 7);  // outside the receivers
    tiny.Set(0, 0, 0, 3);

    BlockGrid merged(2, 2, 2);
    ClearGridStatus();
    merged.Merge(big, tiny);
    EXPECT_EQ(GetGridStatus(), StatusOutOfBounds);
    EXPECT_EQ(merged.Get(0, 0, 0), 3);
    // These cells lie outside tiny, which reads as -1 there and wins as the second grid, even over
    // big's 5 at index 1 + 2 * (1 + 2 * 1) = 7.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(merged.cells[i], -1) << i;

    BlockGrid receiver(2, 2, 2);
    ClearGridStatus();
    receiver.Collide(big, tiny);  // big's 5 meets tiny's -1 at (1, 1, 1)
    EXPECT_EQ(GetGridStatus(), StatusCollision);
    for (int32_t v : receiver.cells) EXPECT_EQ(v, 0);

    BlockGrid stamped(2, 2, 2);
    ClearGridStatus();
    stamped.StampSettled(tiny);
    EXPECT_EQ(GetGridStatus(), StatusOutOfBounds);
    for (int32_t v : stamped.cells) EXPECT_EQ(v, SettledCell);

    BlockGrid fromBig(2, 2, 2);
    ClearGridStatus();
    fromBig.StampSettled(big);  // only the part of big inside the receiver
    EXPECT_EQ(GetGridStatus(), StatusClear);
    EXPECT_EQ(fromBig.Get(1, 1, 1), SettledCell);
    int filled = 0;
    for (int32_t v : fromBig.cells) filled += v != 0;
    EXPECT_EQ(filled, 1);
}

TEST(BlockGrid, LayerWithOneGapIsNotFull) {
    Well g;
    g.FillLayer(7);
    EXPECT_TRUE(g.IsLayerFull(7));
    // The two gaps tried are opposite corners of the layer, so a scan that stops short at either
    // end is caught.
    g.Set(3, 7, 5, 0);
    EXPECT_FALSE(g.IsLayerFull(7));
    g.Set(3, 7, 5, 8);
    g.Set(0, 7, 0, 0);
    EXPECT_FALSE(g.IsLayerFull(7));
    EXPECT_EQ(g.RemoveFullLayers(), 0);
    EXPECT_EQ(g.Filled(), 23);
}

TEST(BlockGrid, RemoveFullLayersAdjacent) {
    Well g;
    g.FillLayer(0);
    g.FillLayer(1);
    g.Set(2, 2, 3, 8);
    EXPECT_EQ(g.RemoveFullLayers(), 2);
    EXPECT_EQ(g.Get(2, 0, 3), 8);
    EXPECT_EQ(g.Filled(), 1);
}

// Each marker falls by the number of full layers below it: the one in layer 0 stays, those in 2
// and 3 fall by one, and the one in 5 falls by two.
TEST(BlockGrid, RemoveFullLayersApart) {
    Well g;
    g.FillLayer(1);
    g.FillLayer(4);
    g.Set(0, 0, 0, 8);
    g.Set(1, 2, 1, 8);
    g.Set(2, 3, 2, 8);
    g.Set(3, 5, 3, 8);
    EXPECT_EQ(g.RemoveFullLayers(), 2);
    EXPECT_EQ(g.Get(0, 0, 0), 8);
    EXPECT_EQ(g.Get(1, 1, 1), 8);
    EXPECT_EQ(g.Get(2, 2, 2), 8);
    EXPECT_EQ(g.Get(3, 3, 3), 8);
    EXPECT_EQ(g.Filled(), 4);
}

// No layer lies above 19 to move down into it, so it has to be emptied; otherwise its two markers
// would show in both 18 and 19.
TEST(BlockGrid, RemovingALayerEmptiesTheTop) {
    Well g;
    g.FillLayer(3);
    g.Set(1, 19, 2, 8);
    g.Set(2, 19, 4, 8);
    EXPECT_EQ(g.RemoveFullLayers(), 1);
    EXPECT_EQ(g.Get(1, 18, 2), 8);
    EXPECT_EQ(g.Get(2, 18, 4), 8);
    EXPECT_EQ(g.FilledInLayer(19), 0);
    EXPECT_EQ(g.Filled(), 2);
}

TEST(BlockGrid, FullTopLayerIsRemoved) {
    Well g;
    g.FillLayer(19);
    g.FillLayer(18);
    g.Set(0, 18, 0, 0);
    g.Set(0, 17, 0, 8);
    EXPECT_EQ(g.RemoveFullLayers(), 1);
    EXPECT_EQ(g.FilledInLayer(19), 0);
    EXPECT_EQ(g.FilledInLayer(18), 23);
    EXPECT_EQ(g.Get(0, 17, 0), 8);
    EXPECT_EQ(g.Filled(), 24);
}

}  // namespace
