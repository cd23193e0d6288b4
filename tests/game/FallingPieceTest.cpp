/*
 * Checks how a kind is drawn, how a piece enters the well, and how moves and turns redraw it. The
 * tests work on the one shared falling piece and its grid, with ResetWell or a spawn giving them a
 * known start. After the anchor or the orientation is set by hand, Rasterise must run before the
 * grid is read, while the move and turn methods bring the grid up to date themselves. Tests that
 * draw a kind seed rand() first, so that the same draws come back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "GameTestSupport.h"

namespace {

TEST(FallingPiece, ChooseKindMapsDrawsThroughTheWeights) {
    // Find, in one fixed rand() sequence, a position at which each listed draw
    // value (after reduction mod 143) occurs, then replay the sequence up to
    // that position and let ChooseKind take the draw.
    const std::map<int, int16_t> expected = {{59, Line}, {60, Cube}, {61, Cube}, {62, Tee},
                                             {86, Tee},  {87, Brick}, {88, Ell},  {102, Ell},
                                             {103, Jay}, {117, Jay},  {118, Skew}, {142, Skew}};
    const unsigned seed = 4242;
    std::map<int, int> position;
    std::srand(seed);
    for (int i = 0; i < 200000 && position.size() < expected.size(); ++i) {
        // The listed draws sit at the edges of each kind's share of the 143: Line takes 0 to 59,
        // Cube 60 and 61, Tee 62 to 86 and Brick 87 alone.
        const int r = std::rand() % 143;
        if (expected.count(r) && !position.count(r)) position[r] = i;
    }
    // A draw that did not come up would read as position 0 in the map below and be judged by the
    // wrong number, so the test stops here instead.
    ASSERT_EQ(position.size(), expected.size());
    for (const auto& [draw, kind] : expected) {
        std::srand(seed);
        // Uses up the draws before the wanted one, so that the next rand(), made inside
        // ChooseKind, yields it.
        for (int i = 0; i < position[draw]; ++i) std::rand();
        EXPECT_EQ(FallingPiece::ChooseKind(kindWeights[0], kindWeights[1], kindWeights[2], kindWeights[3],
                                           kindWeights[4], kindWeights[5], kindWeights[6]),
                  kind)
            << "draw " << draw;
    }
}

TEST(FallingPiece, ChooseKindNeverPicksAKindOfWeightZero) {
    std::srand(7);
    for (int only = 0; only < PieceKindCount; ++only) {
        int32_t w[PieceKindCount] = {0, 0, 0, 0, 0, 0, 0};
        // The total is 3, so the draws are 0, 1 and 2. With only = 2 the running sums are 0, 0 and
        // 3, and a draw of 0 has to pass both empty kinds.
        w[only] = 3;
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(FallingPiece::ChooseKind(w[0], w[1], w[2], w[3], w[4], w[5], w[6]), only);
    }
}

TEST(FallingPiece, SpawnPlacesTheKindJustDrawnAndEmptiesTheFeed) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::srand(seed);
        const int r = std::rand() % 143;
        int16_t kind = 0;
        // Finds the kind from the same first draw without ChooseKind. For r = 61 the sum 60 is
        // passed, Cube raises it to 62 and the loop stops. The bound on kind keeps the index
        // within the seven weights.
        for (int sum = kindWeights[0]; kind < Skew && r >= sum; sum += kindWeights[++kind]) {
        }
        std::srand(seed);
        fallingPiece.Spawn();
        EXPECT_EQ(fallingPiece.kind, kind) << "seed " << seed;
        EXPECT_TRUE(pieceFeed.empty());
    }
}

TEST(FallingPiece, SpawnKindPlacesEachKindAtTheTop) {
    struct Case { int16_t kind; int x, y, z, count, value, orientations, topLayer; };
    // Row 0 of each kind fits the well from its anchor: a Line reaches from z = 2 to 5, the last
    // of 6, and a Brick from z = 1 to 4.
    for (Case c : {Case{Line, 2, 19, 2, 4, 2, 3, 19}, Case{Cube, 2, 19, 2, 8, 3, 1, 19},
                   Case{Tee, 2, 19, 2, 4, 4, 12, 19}, Case{Brick, 2, 18, 1, 16, 5, 3, 18},
                   Case{Ell, 2, 19, 2, 4, 6, 12, 19}, Case{Jay, 2, 19, 2, 4, 7, 12, 19},
                   Case{Skew, 2, 18, 1, 4, 1, 8, 18}}) {
        SCOPED_TRACE(c.kind);
        fallingPiece.x = 0;  // leftovers of an earlier piece must not matter
        fallingPiece.orientation = 1;
        ClearGridStatus();
        fallingPiece.SpawnKind(c.kind);
        EXPECT_EQ(GetGridStatus(), StatusClear) << "a spawned cell lies outside the well";
        EXPECT_EQ(fallingPiece.kind, c.kind);
        EXPECT_EQ(fallingPiece.x, c.x);
        EXPECT_EQ(fallingPiece.y, c.y);
        EXPECT_EQ(fallingPiece.z, c.z);
        EXPECT_EQ(fallingPiece.orientation, 0);
        EXPECT_EQ(fallingPiece.orientationCount, c.orientations);
        EXPECT_EQ(PieceCellsInGrid(), ExpectedPieceCells());
        EXPECT_EQ(CountFilled(pieceGrid), c.count);
        int top = -1;
        for (const GridCell& cell : PieceCellsInGrid()) {
            EXPECT_EQ(pieceGrid.Get(cell.x, cell.y, cell.z), c.value);
            top = std::max(top, cell.y);
        }
        EXPECT_EQ(top, c.topLayer);
    }
}

TEST(FallingPiece, MoveOffTheWallAndBack) {
    ResetWell(Line);
    fallingPiece.x = 0;
    fallingPiece.orientation = 2;  // along x, from the anchor to x + 3
    fallingPiece.Rasterise();
    ASSERT_EQ(CountFilled(pieceGrid), 4);
    ClearGridStatus();
    // The far cell would be at x = 4, outside the width of 4. The move is not refused: that cell
    // is left out and three remain.
    fallingPiece.MoveXPlus();
    EXPECT_EQ(fallingPiece.x, 1);
    EXPECT_EQ(CountFilled(pieceGrid), 3);
    EXPECT_EQ(GetGridStatus(), StatusOutOfBounds);
    fallingPiece.MoveXMinus();
    EXPECT_EQ(fallingPiece.x, 0);
    EXPECT_EQ(GetGridStatus(), StatusOutOfBounds);  // a move never clears the report
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pieceGrid.Get(x, 19, 2), 2);
    EXPECT_EQ(CountFilled(pieceGrid), 4);
}

TEST(FallingPiece, EachMoveShiftsTheCellsByOne) {
    struct Case { void (FallingPiece::*move)(); int dx, dy, dz; };
    for (Case c : {Case{&FallingPiece::MoveXPlus, 1, 0, 0}, Case{&FallingPiece::MoveXMinus, -1, 0, 0},
                   Case{&FallingPiece::MoveUp, 0, 1, 0}, Case{&FallingPiece::MoveDown, 0, -1, 0},
                   Case{&FallingPiece::MoveZPlus, 0, 0, 1}, Case{&FallingPiece::MoveZMinus, 0, 0, -1}}) {
        ResetWell(Tee);
        fallingPiece.x = 1;
        fallingPiece.y = 10;
        fallingPiece.z = 2;
        // This Tee covers x 1 to 2 and z 1 to 3, so no single move takes a cell out of the well
        // and the status stays clear.
        fallingPiece.orientation = 9;
        fallingPiece.Rasterise();
        std::set<GridCell> moved;
        for (GridCell cell : PieceCellsInGrid()) moved.insert({cell.x + c.dx, cell.y + c.dy, cell.z + c.dz});
        (fallingPiece.*c.move)();
        EXPECT_EQ(PieceCellsInGrid(), moved);
        EXPECT_EQ(fallingPiece.orientation, 9);
        EXPECT_EQ(GetGridStatus(), StatusClear);
    }
}

TEST(FallingPiece, RotatingOrientationCountTimesComesBackToTheStart) {
    for (int16_t kind = 0; kind < PieceKindCount; ++kind) {
        SCOPED_TRACE(kind);
        ResetWell(kind);
        // From x = 1 a Line turned along x would reach x = 4, which the grid cannot hold. The full
        // round must bring that cell back.
        fallingPiece.x = 1;
        fallingPiece.y = 10;
        fallingPiece.Rasterise();
        const std::set<GridCell> start = PieceCellsInGrid();
        const int count = fallingPiece.orientationCount;
        for (int i = 1; i <= count; ++i) {
            fallingPiece.Rotate();
            // The last turn gives count % count = 0; for the Cube, with one orientation, that is
            // the first turn.
            EXPECT_EQ(fallingPiece.orientation, i % count);
            EXPECT_EQ(PieceCellsInGrid(), ExpectedPieceCells());
        }
        EXPECT_EQ(PieceCellsInGrid(), start);
        EXPECT_EQ(fallingPiece.x, 1);
        EXPECT_EQ(fallingPiece.y, 10);
    }
}

}  // namespace
