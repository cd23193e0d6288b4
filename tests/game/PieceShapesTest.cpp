// The orientation tables: every row cell for cell and in order, and as
// geometry, each row moved to the origin and compared with the set of all 24
// rotations of its shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "game/PieceShapes.h"

namespace {

using Point = std::array<int, 3>;
using CellSet = std::vector<Point>;  // sorted, moved so that its minimum corner is the origin

// Gives one form to equal shapes wherever they lie, so that comparing two vectors compares two
// shapes. Each axis is shifted by its own minimum: an upright Line with y from -3 to 0 becomes y
// from 0 to 3. The sort removes the effect of the order in which cells were listed. The list must
// not be empty, since the first cell starts each minimum. The argument is a copy, so the caller's
// cells keep their place.
CellSet Normalise(CellSet cells) {
    for (int axis = 0; axis < 3; ++axis) {
        int low = cells[0][axis];
        for (const Point& p : cells) low = std::min(low, p[axis]);
        for (Point& p : cells) p[axis] -= low;
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

// Gives the cells relative to the anchor and in the order of the table. Callers that compare
// shapes normalise the result, while those that check the exact place only sort it.
CellSet RowOf(int kind, int o) {
    const PieceShape& shape = pieceShapes[kind];
    CellSet cells;
    const CellOffset* row = shape.Orientation(o);
    for (int i = 0; i < shape.cellCount; ++i) cells.push_back({row[i].dx, row[i].dy, row[i].dz});
    return cells;
}

// The 24 proper rotations of space: signed permutation matrices of determinant +1.
std::vector<std::array<std::array<int, 3>, 3>> Rotations() {
    std::vector<std::array<std::array<int, 3>, 3>> result;
    // next_permutation visits all 6 orders only when it starts from the sorted one.
    std::array<int, 3> perm = {0, 1, 2};
    do {
        for (int signs = 0; signs < 8; ++signs) {
            std::array<std::array<int, 3>, 3> m{};
            // Output axis r takes input axis perm[r], negated when bit r of signs is set. For perm
            // = {1, 0, 2} and signs = 1 the point (x, y, z) goes to (-y, x, z), a quarter turn
            // about z.
            for (int r = 0; r < 3; ++r) m[r][perm[r]] = (signs >> r) & 1 ? -1 : 1;
            const int det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                            m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            // Of the 6 * 8 = 48 matrices half have determinant -1. Those are reflections, which no
            // turning of a solid shape can produce.
            if (det == 1) result.push_back(m);
        }
    } while (std::next_permutation(perm.begin(), perm.end()));
    return result;
}

// Every distinct orientation that the shape of the given cells can take in space.
std::set<CellSet> AllOrientationsOf(const CellSet& cells) {
    std::set<CellSet> result;
    for (const auto& m : Rotations()) {
        CellSet turned;
        for (const Point& p : cells) {
            Point q{};
            for (int r = 0; r < 3; ++r) q[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2];
            turned.push_back(q);
        }
        // Turning about the origin also moves the cells, so without this step one orientation
        // could enter the set at several places. A Line turned to point along +z and one along -z
        // both become z from 0 to 3; in this way its 24 rotations leave 3 entries.
        result.insert(Normalise(turned));
    }
    return result;
}

// The kind's rows, each moved to the origin, in table order.
std::vector<CellSet> ListedOrientations(int kind) {
    // A vector and not a set, so that an orientation listed twice still shows in the size.
    std::vector<CellSet> rows;
    for (int o = 0; o < pieceShapes[kind].orientationCount; ++o) rows.push_back(Normalise(RowOf(kind, o)));
    return rows;
}

TEST(PieceShapes, CountsAndValuesPerKind) {
    // The three arrays are indexed by kind, in the order Line, Cube, Tee, Brick, Ell, Jay, Skew.
    // The cell values are all different and none is 0, which in a grid stands for an empty cell.
    const int cellCounts[PieceKindCount] = {4, 8, 4, 16, 4, 4, 4};
    const int orientationCounts[PieceKindCount] = {3, 1, 12, 3, 12, 12, 8};
    const int cellValues[PieceKindCount] = {2, 3, 4, 5, 6, 7, 1};
    for (int kind = 0; kind < PieceKindCount; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(pieceShapes[kind].cellCount, cellCounts[kind]);
        EXPECT_EQ(pieceShapes[kind].orientationCount, orientationCounts[kind]);
        EXPECT_EQ(pieceShapes[kind].cellValue, cellValues[kind]);
    }
}

TEST(PieceShapes, NoOrientationRepeatsACell) {
    for (int kind = 0; kind < PieceKindCount; ++kind)
        for (int o = 0; o < pieceShapes[kind].orientationCount; ++o) {
            const CellSet row = RowOf(kind, o);
            // The row keeps a repeated cell and the set drops it, so the sizes differ as soon as
            // one cell occurs twice.
            const std::set<Point> distinct(row.begin(), row.end());
            EXPECT_EQ(distinct.size(), row.size()) << "kind " << kind << " orientation " << o;
        }
}

TEST(PieceShapes, SymmetricKindsListEveryOrientationOnce) {
    for (int kind : {Line, Cube, Tee, Brick}) {
        SCOPED_TRACE(kind);
        const std::vector<CellSet> listed = ListedOrientations(kind);
        const std::set<CellSet> distinct(listed.begin(), listed.end());
        EXPECT_EQ(distinct.size(), listed.size()) << "an orientation is listed twice";
        // Row 0 alone is enough to start from, because every other orientation is a rotation of
        // it. Equality works both ways: a missing orientation fails, and so does a row that has
        // another shape.
        EXPECT_EQ(distinct, AllOrientationsOf(RowOf(kind, 0)));
    }
}

TEST(PieceShapes, EllAndJaySplitOneShapesTwentyFourOrientations) {
    // Starts from an Ell row only. That Jay's rows are found in this set too shows that both kinds
    // are the same solid shape, with its orientations divided between them.
    const std::set<CellSet> all = AllOrientationsOf(RowOf(Ell, 0));
    ASSERT_EQ(all.size(), 24u);
    std::set<CellSet> ell, jay;
    for (const CellSet& row : ListedOrientations(Ell)) ell.insert(row);
    for (const CellSet& row : ListedOrientations(Jay)) jay.insert(row);
    EXPECT_EQ(ell.size(), 12u);
    EXPECT_EQ(jay.size(), 12u);
    std::set<CellSet> both = ell;
    both.insert(jay.begin(), jay.end());
    // 12 + 12 gives 24 only when the lists have nothing in common; one shared orientation would
    // leave 23.
    EXPECT_EQ(both.size(), 24u) << "the two lists overlap";
    EXPECT_EQ(both, all);
}

TEST(PieceShapes, SkewListsItsUprightOrientationsOnly) {
    std::set<CellSet> upright;
    for (const CellSet& o : AllOrientationsOf(RowOf(Skew, 0))) {
        // An orientation is flat when all its cells lie in one layer, that is, share the y of the
        // first cell. The shape has 12 orientations, 4 in each of three planes, so 8 remain once
        // the flat ones are left out.
        const bool flat = std::all_of(o.begin(), o.end(), [&](const Point& p) { return p[1] == o[0][1]; });
        if (!flat) upright.insert(o);
    }
    ASSERT_EQ(upright.size(), 8u);
    const std::vector<CellSet> listed = ListedOrientations(Skew);
    const std::set<CellSet> distinct(listed.begin(), listed.end());
    EXPECT_EQ(distinct.size(), listed.size());
    EXPECT_EQ(distinct, upright);
}

// Every row of every kind, cell for cell, in table order: turning a piece
// steps to the next row, so two rows swapped change play.
const std::vector<CellSet> ExpectedRows[PieceKindCount] = {
    // Line
    {
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}},
        {{0, -3, 0}, {0, -2, 0}, {0, -1, 0}, {0, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
    },
    // Cube
    {
        {{0, -1, 0}, {0, -1, 1}, {0, 0, 0}, {0, 0, 1}, {1, -1, 0}, {1, -1, 1}, {1, 0, 0}, {1, 0, 1}},
    },
    // Tee
    {
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 0}, {1, 0, 0}},
        {{-1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
        {{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}},
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 0}, {0, 1, 0}},
        {{0, -1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, -1, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
        {{0, -1, 0}, {0, 0, -1}, {0, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 0, 0}, {0, 0, 1}},
        {{0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {0, 0, -1}, {0, 0, 0}, {0, 0, 1}},
        {{0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    },
    // Brick
    {
        {{0, -1, 0}, {0, -1, 1}, {0, -1, 2}, {0, -1, 3}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {1, -1, 0}, {1, -1, 1}, {1, -1, 2}, {1, -1, 3}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {1, 0, 3}},
        {{0, -1, 0}, {0, -1, 1}, {0, 0, 0}, {0, 0, 1}, {1, -1, 0}, {1, -1, 1}, {1, 0, 0}, {1, 0, 1}, {2, -1, 0}, {2, -1, 1}, {2, 0, 0}, {2, 0, 1}, {3, -1, 0}, {3, -1, 1}, {3, 0, 0}, {3, 0, 1}},
        {{0, -3, 0}, {0, -3, 1}, {0, -2, 0}, {0, -2, 1}, {0, -1, 0}, {0, -1, 1}, {0, 0, 0}, {0, 0, 1}, {1, -3, 0}, {1, -3, 1}, {1, -2, 0}, {1, -2, 1}, {1, -1, 0}, {1, -1, 1}, {1, 0, 0}, {1, 0, 1}},
    },
    // Ell
    {
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 2}},
        {{0, -2, 0}, {0, -1, 0}, {0, 0, 0}, {1, -2, 0}},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}},
        {{-1, 0, -2}, {0, 0, -2}, {0, 0, -1}, {0, 0, 0}},
        {{-1, 2, 0}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}},
        {{0, -1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 0}},
        {{0, 0, 2}, {0, 1, 0}, {0, 1, 1}, {0, 1, 2}},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}},
        {{0, 0, 1}, {1, 0, 1}, {2, 0, 0}, {2, 0, 1}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 2, 1}},
    },
    // Jay
    {
        {{-1, 0, 2}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}},
        {{-1, -2, 0}, {0, -2, 0}, {0, -1, 0}, {0, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 0, 0}},
        {{0, 0, -2}, {0, 0, -1}, {0, 0, 0}, {1, 0, -2}},
        {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2, 0}},
        {{0, -1, 0}, {0, 0, 0}, {1, -1, 0}, {2, -1, 0}},
        {{0, -1, -2}, {0, 0, -2}, {0, 0, -1}, {0, 0, 0}},
        {{0, -1, 0}, {0, -1, 1}, {0, -1, 2}, {0, 0, 2}},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}},
        {{0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
        {{0, -2, 0}, {0, -2, 1}, {0, -1, 0}, {0, 0, 0}},
        {{0, -2, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 0}},
    },
    // Skew
    {
        {{0, -1, 1}, {0, -1, 2}, {0, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}},
        {{0, -1, 1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, -1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
        {{0, 0, 0}, {0, 1, 0}, {1, -1, 0}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 2}},
        {{0, 0, 0}, {1, -1, 0}, {1, 0, 0}, {2, -1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}},
    },
};

TEST(PieceShapes, EveryRowOfEveryKindInOrder) {
    for (int kind = 0; kind < PieceKindCount; ++kind) {
        // Must hold before the rows are compared, since the loop below runs to the table's count
        // and would otherwise index past the end of the expected rows.
        ASSERT_EQ(pieceShapes[kind].orientationCount, static_cast<int>(ExpectedRows[kind].size()))
            << "kind " << kind;
        for (int o = 0; o < pieceShapes[kind].orientationCount; ++o) {
            CellSet row = RowOf(kind, o);
            // The expected rows are written in sorted order. The order of the cells within a row
            // is therefore not checked here, but the place of each row in the table is.
            std::sort(row.begin(), row.end());
            EXPECT_EQ(row, ExpectedRows[kind][o]) << "kind " << kind << " orientation " << o;
        }
    }
}

// Rotation steps through the rows in order, so the order is behaviour too.
TEST(PieceShapes, BoxShapedRowsInOrder) {
    // A box is given by two opposite corners, both included, relative to the anchor. The Brick's
    // row 0 spans 2 x 2 x 4 = 16 cells, from y = -1 to 0 and z = 0 to 3.
    struct Box { int kind, o; Point low, high; };
    for (Box b : {Box{Line, 0, {0, 0, 0}, {0, 0, 3}}, Box{Line, 1, {0, -3, 0}, {0, 0, 0}},
                  Box{Line, 2, {0, 0, 0}, {3, 0, 0}}, Box{Cube, 0, {0, -1, 0}, {1, 0, 1}},
                  Box{Brick, 0, {0, -1, 0}, {1, 0, 3}}, Box{Brick, 1, {0, -1, 0}, {3, 0, 1}},
                  Box{Brick, 2, {0, -3, 0}, {1, 0, 1}}}) {
        CellSet box;
        for (int x = b.low[0]; x <= b.high[0]; ++x)
            for (int y = b.low[1]; y <= b.high[1]; ++y)
                for (int z = b.low[2]; z <= b.high[2]; ++z) box.push_back({x, y, z});
        // Only the row needs sorting: the loops above run x, then y, then z upwards, which already
        // gives the box in sorted order.
        CellSet row = RowOf(b.kind, b.o);
        std::sort(row.begin(), row.end());
        EXPECT_EQ(row, box) << "kind " << b.kind << " orientation " << b.o;
    }
}

TEST(PieceShapes, TeeRowsInOrder) {
    // Bar of three centred on the anchor along one axis, and the extra cell
    // beside the anchor, row by row.
    const Point X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    auto neg = [](Point p) { return Point{-p[0], -p[1], -p[2]}; };
    // The bar lies along x for rows 0 to 3, along y for 4 to 7 and along z for 8 to 11. Row 0, {X,
    // neg(Y)}, gives the cells (-1, 0, 0), (0, 0, 0), (1, 0, 0) and (0, -1, 0), so a Tee enters
    // with its extra cell pointing down.
    const std::pair<Point, Point> rows[12] = {{X, neg(Y)}, {X, Z}, {X, Y}, {X, neg(Z)},
                                              {Y, neg(X)}, {Y, Z}, {Y, X}, {Y, neg(Z)},
                                              {Z, neg(X)}, {Z, X}, {Z, neg(Y)}, {Z, Y}};
    for (int o = 0; o < 12; ++o) {
        const auto& [bar, extra] = rows[o];
        CellSet expected = {{0, 0, 0}, bar, neg(bar), extra};
        std::sort(expected.begin(), expected.end());
        CellSet row = RowOf(Tee, o);
        std::sort(row.begin(), row.end());
        EXPECT_EQ(row, expected) << "orientation " << o;
    }
}

TEST(PieceShapes, AnchorIsACellExceptInThreeOrientations) {
    // In these three rows the piece passes beside its anchor. Ell's row 7, for example, has the
    // cells (0, 0, 2), (0, 1, 0), (0, 1, 1) and (0, 1, 2), so code must not take the anchor for a
    // filled cell.
    const std::set<std::pair<int, int>> hollow = {{Ell, 7}, {Ell, 9}, {Jay, 7}};
    for (int kind = 0; kind < PieceKindCount; ++kind)
        for (int o = 0; o < pieceShapes[kind].orientationCount; ++o) {
            const CellSet row = RowOf(kind, o);
            // The row is left where the table puts it; moved to its minimum corner, the origin
            // would no longer be the anchor.
            const bool anchorFilled = std::find(row.begin(), row.end(), Point{0, 0, 0}) != row.end();
            EXPECT_EQ(anchorFilled, hollow.count({kind, o}) == 0) << "kind " << kind << " orientation " << o;
        }
}

}  // namespace
