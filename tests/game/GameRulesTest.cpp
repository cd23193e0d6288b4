/*
 * Plays drop steps and checks what follows from them: lowering, landing, the removal of full
 * layers, the next piece and the start of a new game. A test resets the well, fills settled cells,
 * mostly places the piece by hand and calls DropStep, then reads the shared grids, status,
 * counters and autoplay target. A landing brings in the next piece within the same step, so rand()
 * is seeded before a drop that lands, and what is wanted of the old piece must be read before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "GameTestSupport.h"
#include "autoplay/MoveController.h"
#include "autoplay/PlacementSearch.h"

namespace {

// Brick and Skew enter with the anchor at (2, 18, 1), the other kinds at (2, 19, 2). Comparing the
// cells as well shows that the grid was redrawn and not only the anchor set.
bool PieceAtTheTop() {
    const bool low = fallingPiece.kind == Brick || fallingPiece.kind == Skew;
    return fallingPiece.x == 2 && fallingPiece.y == (low ? 18 : 19) && fallingPiece.z == (low ? 1 : 2) &&
           fallingPiece.orientation == 0 && PieceCellsInGrid() == ExpectedPieceCells();
}

// Reads only inside the well, so calling it leaves the grid status as DropStep set it.
std::set<GridCell> SettledCells() {
    std::set<GridCell> cells;
    for (int x = 0; x < WellWidth; ++x)
        for (int y = 0; y < WellHeight; ++y)
            for (int z = 0; z < WellDepth; ++z)
                if (settledGrid.Get(x, y, z) != 0) cells.insert({x, y, z});
    return cells;
}

TEST(GameRules, DropThatOnlyLowersChangesNothingElse) {
    ResetWell(Tee);
    FillCell(0, 0, 0);
    // Arbitrary marks. A landing sets the attempts back to 0 and brings a new target, so finding
    // these values unchanged shows that a plain lowering does neither.
    AutoplayTarget = AutoplayTargetRecord{3, 7, 1, 5};
    rotationAttempts = 4;
    const std::vector<int32_t> settled = settledGrid.cells;
    DropStep();
    EXPECT_EQ(fallingPiece.y, 18);
    EXPECT_EQ(fallingPiece.x, 2);
    EXPECT_EQ(fallingPiece.z, 2);
    EXPECT_EQ(fallingPiece.orientation, 0);
    EXPECT_EQ(PieceCellsInGrid(), ExpectedPieceCells());
    EXPECT_EQ(GetGridStatus(), StatusClear);
    EXPECT_EQ(settledGrid.cells, settled);
    EXPECT_EQ(AutoplayTarget.x, 3);
    EXPECT_EQ(AutoplayTarget.y, 7);
    EXPECT_EQ(AutoplayTarget.z, 1);
    EXPECT_EQ(AutoplayTarget.orientation, 5);
    EXPECT_EQ(rotationAttempts, 4);
    EXPECT_EQ(gameStats.landings, 0);
}

TEST(GameRules, PieceLandsOnTheFloorAndOnASettledCell) {
    struct Case { int y; bool onBlock; };
    for (Case c : {Case{1, false}, Case{6, true}}) {
        SCOPED_TRACE(c.onBlock ? "on a settled cell" : "on the floor");
        ResetWell(Tee);
        PlacePiece(1, c.y, 3, 0);  // lowest cell at y - 1
        if (c.onBlock) FillCell(1, c.y - 2, 3);
        // Taken before the drop, because DropStep puts the next piece into the piece grid.
        std::set<GridCell> expected = PieceCellsInGrid();
        std::set<GridCell> before = SettledCells();
        expected.insert(before.begin(), before.end());
        rotationAttempts = 3;
        std::srand(99);
        DropStep();
        EXPECT_EQ(SettledCells(), expected);
        for (const GridCell& cell : expected) EXPECT_EQ(settledGrid.Get(cell.x, cell.y, cell.z), SettledCell);
        EXPECT_TRUE(PieceAtTheTop());
        EXPECT_EQ(GetGridStatus(), StatusLanded);
        EXPECT_EQ(rotationAttempts, 0);
        EXPECT_EQ(gameStats.landings, 1);
        EXPECT_EQ(gameStats.games, 0);
    }
}

TEST(GameRules, LandingRemovesEveryLayerItCompletes) {
    struct Case { std::vector<int> full; int gapLayer; };
    // A vertical Line (orientation 1, anchor on top) fills column (0, 0) from
    // layer 0 to 3. The layers listed as full lack only that column; the gap
    // layer lacks one more cell and stays.
    for (Case c : {Case{{0, 1}, -1}, Case{{0, 2}, 1}, Case{{1, 3}, 2}}) {
        ResetWell(Line);
        for (int y : c.full) FillLayerExcept(y, {{0, 0}});
        if (c.gapLayer >= 0) FillLayerExcept(c.gapLayer, {{0, 0}, {3, 5}});
        PlacePiece(0, 3, 0, 1);
        std::srand(5);
        DropStep();
        EXPECT_EQ(GetGridStatus(), StatusLanded);
        EXPECT_EQ(gameStats.layersRemoved, 2);
        // What is left: the gap layer and the Line's remaining cells, moved down.
        std::set<GridCell> expected;
        // Counts the surviving layers from the bottom, which is the height each one ends at. With
        // 1 and 3 full, layer 0 stays at 0 and the gap layer falls from 2 to 1.
        int layer = 0;
        for (int y = 0; y < 4; ++y) {
            if (std::find(c.full.begin(), c.full.end(), y) != c.full.end()) continue;
            expected.insert({0, layer, 0});
            if (y == c.gapLayer)
                for (int x = 0; x < WellWidth; ++x)
                    for (int z = 0; z < WellDepth; ++z)
                        if (!(x == 3 && z == 5)) expected.insert({x, layer, z});
            ++layer;
        }
        EXPECT_EQ(SettledCells(), expected);
    }
}

// Settled cells that every kind's spawn place overlaps.
void BlockTheSpawnPlace() {
    // This is the anchor cell of the five kinds that enter at (2, 19, 2). Brick and Skew enter
    // lower, at (2, 18, 1), and both have a cell one step along z, which the second cell blocks.
    FillCell(2, 19, 2);
    FillCell(2, 18, 2);
}

TEST(GameRules, IncomingPieceWithoutRoomStartsANewGame) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        ResetWell(Line);
        BlockTheSpawnPlace();
        // In orientation 0 the Line lies along z on the floor, so this drop lands it at once and
        // the next piece meets the blocked place.
        PlacePiece(0, 0, 0, 0);
        // The scene cell and the three angles are set to something other than 0 so that the reset
        // by the new game can be seen.
        sceneGrid.Set(1, 1, 1, 3);
        viewState.spinAngleX = 10.0f;
        viewState.spinAngleY = 20.0f;
        viewState.spinAngleZ = 30.0f;
        WindowRecorder::Install();
        std::srand(seed);
        DropStep();
        EXPECT_EQ(CountFilled(settledGrid), 0);
        EXPECT_EQ(CountFilled(sceneGrid), 0);
        EXPECT_TRUE(PieceAtTheTop());
        EXPECT_EQ(viewState.spinAngleX, 0.0f);
        EXPECT_EQ(viewState.spinAngleY, 0.0f);
        EXPECT_EQ(viewState.spinAngleZ, 0.0f);
        EXPECT_EQ(GetGridStatus(), StatusClear);
        EXPECT_EQ(gameStats.games, 1);
        EXPECT_EQ(gameStats.landings, 1);
        EXPECT_EQ(WindowRecorder::redraws, 1);  // from the 'p' issued inside
        // The target belongs to the new piece in the empty well.
        const AutoplayTargetRecord target = AutoplayTarget;
        EXPECT_LT(target.y, fallingPiece.y);
        // A second search for the same piece in the same empty well must give the same answer. The
        // target was copied first because the search writes its result to AutoplayTarget.
        FindPlacement(true);
        EXPECT_EQ(AutoplayTarget.x, target.x);
        EXPECT_EQ(AutoplayTarget.y, target.y);
        EXPECT_EQ(AutoplayTarget.z, target.z);
        EXPECT_EQ(AutoplayTarget.orientation, target.orientation);
    }
}

TEST(GameRules, OverlapWithALayerJustCompletedStillEndsTheGame) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        ResetWell(Line);
        // The landing Line fills column (0, 0) of layers 16 to 19 and so
        // completes layers 18 and 19, where every kind enters.
        FillLayerExcept(19, {{0, 0}});
        FillLayerExcept(18, {{0, 0}});
        FillCell(0, 15, 0);
        PlacePiece(0, 19, 0, 1);
        std::srand(seed);
        DropStep();
        EXPECT_EQ(gameStats.games, 1);
        // With layers 18 and 19 taken out first, the entry place at x = 2 would be free and the
        // game would go on. A count of 0 together with a new game shows that the overlap is judged
        // before the removal.
        EXPECT_EQ(gameStats.layersRemoved, 0);
        EXPECT_EQ(CountFilled(settledGrid), 0);
        EXPECT_TRUE(PieceAtTheTop());
        EXPECT_EQ(GetGridStatus(), StatusClear);
    }
}

TEST(GameRules, TargetAfterARemovalLiesAboveTheRealRestingPlace) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        ResetWell(Line);
        FillLayerExcept(0, {{0, 0}});
        FillLayerExcept(1, {{0, 0}});
        PlacePiece(0, 3, 0, 1);
        std::srand(seed);
        DropStep();
        ASSERT_EQ(gameStats.layersRemoved, 2);
        const AutoplayTargetRecord target = AutoplayTarget;
        // Steer the piece there and let it land.
        int restY = -1, restX = -1, restZ = -1, restO = -1;
        // The position is noted before each step because the step that lands the piece replaces it
        // with the next one; the last values noted are then the resting place. The limit of 200
        // keeps a piece that does not land from hanging the test.
        for (int i = 0; i < 200 && gameStats.landings == 1; ++i) {
            restX = fallingPiece.x;
            restY = fallingPiece.y;
            restZ = fallingPiece.z;
            restO = fallingPiece.orientation;
            AutoplayStep();
        }
        ASSERT_EQ(gameStats.landings, 2);
        EXPECT_EQ(restX, target.x);
        EXPECT_EQ(restZ, target.z);
        EXPECT_EQ(restO, target.orientation);
        // The target's y still counts the two layers that were taken out, so the piece rests 2
        // lower than the target says, while x, z and the orientation agree.
        EXPECT_EQ(restY, target.y - 2);
    }
}

}  // namespace
