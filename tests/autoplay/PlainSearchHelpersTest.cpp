// The grid helpers of the plain reference search: which wells count as
// holding a hole, and how a pass fills the columns down.
#include <gtest/gtest.h>

#include <vector>

#include "GameTestSupport.h"
#include "PlainPlacementSearch.h"

namespace {

struct Well : BlockGrid {
    Well() : BlockGrid(WellWidth, WellHeight, WellDepth) {}
};

TEST(PlainSearchHelpers, HasOverhang) {
    {
        Well g;
        ClearGridStatus();
        EXPECT_FALSE(HasOverhang(g));
        EXPECT_EQ(GetGridStatus(), StatusOutOfBounds);  // the scan read above the top layer
    }
    {
        Well g;
        g.Set(0, 5, 0, 8);
        EXPECT_TRUE(HasOverhang(g));
    }
    {
        Well g;  // the last column scanned
        g.Set(3, 1, 5, 8);
        EXPECT_TRUE(HasOverhang(g));
    }
    {
        Well g;  // a value below 8 counts as filled too
        g.Set(2, 19, 3, 1);
        EXPECT_TRUE(HasOverhang(g));
    }
    {
        Well g;
        for (int y = 0; y < 7; ++y) g.Set(2, y, 4, 8);
        for (int x = 0; x < WellWidth; ++x)
            for (int z = 0; z < WellDepth; ++z) g.Set(x, 0, z, SettledCell);
        EXPECT_FALSE(HasOverhang(g));
    }
}

TEST(PlainSearchHelpers, FillBelowExtendsEachColumnByOneCellPerPass) {
    Well g;
    g.Set(1, 5, 2, 8);
    g.Set(3, 2, 0, 4);
    g.Set(3, 1, 0, 6);  // already filled: becomes 8
    FillBelow(g);
    EXPECT_EQ(g.Get(1, 4, 2), 8);
    EXPECT_EQ(g.Get(1, 3, 2), 0);
    EXPECT_EQ(g.Get(3, 1, 0), 8);
    EXPECT_EQ(g.Get(3, 0, 0), 8);
    EXPECT_EQ(g.Get(3, 2, 0), 4);
    EXPECT_EQ(CountFilled(g), 5);
    for (int pass = 0; pass < 4; ++pass) FillBelow(g);
    for (int y = 0; y <= 4; ++y) EXPECT_EQ(g.Get(1, y, 2), 8) << y;
    EXPECT_EQ(g.Get(1, 5, 2), 8);
    EXPECT_EQ(CountFilled(g), 9);
    const std::vector<int32_t> settled = g.cells;
    FillBelow(g);
    EXPECT_EQ(g.cells, settled);
}

}  // namespace
