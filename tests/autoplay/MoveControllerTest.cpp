// The move controller: the commands it issues, one per step, to take the
// falling piece to its target, and what it does when a command is refused.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "TargetExpectations.h"
#include "autoplay/MoveController.h"
#include "autoplay/PlacementSearch.h"

namespace {

struct Call {
    int x, y, z, orientation;
};

Call PieceNow() { return {fallingPiece.x, fallingPiece.y, fallingPiece.z, fallingPiece.orientation}; }

// Steps the autoplayer until the piece in play lands, recording the piece's
// place after each call.
std::vector<Call> PlayUntilLanding() {
    std::vector<Call> trace;
    const int64_t landed = gameStats.landings;
    for (int i = 0; i < 200 && gameStats.landings == landed; ++i) {
        Call before = PieceNow();
        AutoplayStep();
        trace.push_back(gameStats.landings == landed ? PieceNow() : before);
    }
    return trace;
}

TEST(MoveController, CubeReachesCornerIn23Calls) {
    ResetWell(Cube);
    FindPlacement(true);
    auto trace = PlayUntilLanding();
    ASSERT_EQ(trace.size(), 23u);
    EXPECT_EQ(trace[0].x, 1);
    EXPECT_EQ(trace[1].x, 0);
    EXPECT_EQ(trace[2].z, 1);
    EXPECT_EQ(trace[3].z, 0);
    EXPECT_EQ(trace[21].y, 1);  // 18 drops from layer 19 to 1, then the landing
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int z = 0; z < 2; ++z) EXPECT_EQ(settledGrid.Get(x, y, z), SettledCell);
    EXPECT_EQ(CountFilled(settledGrid), 8);
}

TEST(MoveController, SkewTurnsFiveTimesThenMoves) {
    ResetWell(Skew);
    FindPlacement(true);
    auto trace = PlayUntilLanding();
    ASSERT_EQ(trace.size(), 5u + 3u + 19u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(trace[i].orientation, i + 1);
    EXPECT_EQ(trace[5].x, 1);
    EXPECT_EQ(trace[6].x, 0);
    EXPECT_EQ(trace[7].z, 0);
}

TEST(MoveController, TeeSkipsOrientationsThatDoNotFitAtTheTop) {
    ResetWell(Tee);
    FindPlacement(true);
    ExpectTarget(0, 0, 1, 9);
    auto trace = PlayUntilLanding();
    ASSERT_EQ(trace.size(), 4u + 3u + 20u);
    const int turns[] = {1, 3, 8, 9};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(trace[i].orientation, turns[i]);
    EXPECT_EQ(trace[4].x, 1);
    EXPECT_EQ(trace[5].x, 0);
    EXPECT_EQ(trace[6].z, 1);
}

TEST(MoveController, CubeNeverTurns) {
    ResetWell(Cube);
    FindPlacement(true);
    AutoplayTarget.orientation = 0;
    rotationAttempts = 0;
    AutoplayStep();
    EXPECT_EQ(rotationAttempts, 0);  // the first call shifted it instead
}

TEST(MoveController, CountsTurnsAndResetsOnEveryMoveOrDrop) {
    // A Line at the top in orientation 0; a settled cell at (x, 17, 2) makes
    // orientation 1 collide, and orientation 2 leaves the well from x 1 on.
    struct Case {
        const char* what;
        int targetX, targetZ, targetO, attemptsBefore;
        bool blockTurn, blockShiftX;
        int x, y, z, o, attemptsAfter;
    };
    for (Case c : {Case{"turn", 2, 2, 1, 0, false, false, 2, 19, 2, 1, 1},
                   Case{"failed turn, then shift", 1, 2, 1, 0, true, false, 1, 19, 2, 0, 0},
                   Case{"turning exhausted: shift", 1, 2, 1, 3, false, false, 1, 19, 2, 0, 0},
                   Case{"blocked shift along x, then along z", 1, 1, 0, 2, false, true, 2, 19, 1, 0, 0},
                   Case{"lined up but not turned: drop", 2, 2, 1, 3, false, false, 2, 18, 2, 0, 0}}) {
        SCOPED_TRACE(c.what);
        ResetWell(Line);
        if (c.blockTurn) FillCell(2, 17, 2);
        if (c.blockShiftX) FillCell(1, 19, 2);
        AutoplayTarget = AutoplayTargetRecord{c.targetX, 0, c.targetZ, c.targetO};
        rotationAttempts = c.attemptsBefore;
        AutoplayStep();
        EXPECT_EQ(fallingPiece.x, c.x);
        EXPECT_EQ(fallingPiece.y, c.y);
        EXPECT_EQ(fallingPiece.z, c.z);
        EXPECT_EQ(fallingPiece.orientation, c.o);
        EXPECT_EQ(rotationAttempts, c.attemptsAfter);
    }
}

TEST(MoveController, ForcesOrientationWhenTurningIsExhausted) {
    ResetWell(Tee);
    AutoplayTarget = AutoplayTargetRecord{fallingPiece.x, fallingPiece.y, fallingPiece.z, 5};
    rotationAttempts = fallingPiece.orientationCount;
    AutoplayStep();
    EXPECT_EQ(fallingPiece.orientation, 5);  // set without a test: it pokes out of the top
    EXPECT_EQ(gameStats.games, 0);
    const int y = fallingPiece.y;
    AutoplayStep();  // lined up now: a drop step
    EXPECT_EQ(fallingPiece.y, y - 1);
}

TEST(MoveController, StuckPieceInTargetOrientationStartsNewGame) {
    ResetWell(Line);
    // A wall of settled cells at x = 1 blocks the shift toward x = 0.
    for (int y = 0; y < WellHeight - 1; ++y) FillCell(1, y, 0);
    FillCell(1, 19, 2);
    AutoplayTarget = AutoplayTargetRecord{0, fallingPiece.y, fallingPiece.z, 0};
    viewState.spinAngleX = 40.0f;
    AutoplayStep();
    EXPECT_EQ(gameStats.games, 1);
    EXPECT_EQ(CountFilled(settledGrid), 0);
    EXPECT_EQ(viewState.spinAngleX, 0.0f);
    EXPECT_EQ(rotationAttempts, 0);
}

}  // namespace
