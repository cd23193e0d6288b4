// The state the saver starts from, read as its process-wide objects and its
// game start leave it: nothing here is set by hand first. Its own program, so
// that no other test has touched that state before.
#include <gtest/gtest.h>

#include <cstdlib>

#include "GameTestSupport.h"
#include "TargetExpectations.h"
#include "clock/Clock.h"
#include "game/GameRules.h"
#include "shell/ProcessObjects.h"

namespace {

TEST(StartUp, FirstPieceStandsSpawnedBothDeadlinesAreDueAndTheGameStartPlansIt) {
    // Construction: the first piece stands at its spawn place in an empty
    // well, and has passed through the feed.
    ASSERT_GE(fallingPiece.kind, 0);
    ASSERT_LT(fallingPiece.kind, PieceKindCount);
    const int16_t kind = fallingPiece.kind;
    EXPECT_EQ(fallingPiece.orientation, 0);
    EXPECT_EQ(fallingPiece.orientationCount, pieceShapes[kind].orientationCount);
    EXPECT_EQ(fallingPiece.x, WellWidth / 2);
    EXPECT_FALSE(PieceCellsInGrid().empty());
    EXPECT_EQ(PieceCellsInGrid(), ExpectedPieceCells());
    EXPECT_TRUE(pieceFeed.empty());
    EXPECT_EQ(CountFilled(settledGrid), 0);
    EXPECT_EQ(GetGridStatus(), StatusClear);
    EXPECT_EQ(rotationAttempts, 0);

    // Both deadlines hold a clock reading taken at construction, the spin's
    // the later one, near the process clock's start (its first reading), so
    // the first idle call finds both due.
    const int32_t now = ProcessClockMs();
    EXPECT_LT(std::abs(nextAutoplayTick), 1000);
    EXPECT_LT(std::abs(viewState.nextSpinUpdate), 1000);
    EXPECT_GE(viewState.nextSpinUpdate, nextAutoplayTick);
    EXPECT_TRUE(DeadlinePassed(now, nextAutoplayTick));
    EXPECT_TRUE(DeadlinePassed(now, viewState.nextSpinUpdate));

    // The saver's game start plans that same piece, and changes nothing else.
    const AutoplayTargetRecord unplanned{};
    ExpectTarget(unplanned);
    const std::vector<int32_t> piece = pieceGrid.cells;
    StartPlay();
    const AutoplayTargetRecord planned = AutoplayTarget;
    EXPECT_EQ(fallingPiece.kind, kind);
    EXPECT_EQ(pieceGrid.cells, piece);
    EXPECT_EQ(GetGridStatus(), StatusClear);
    EXPECT_EQ(gameStats.games, 0);
    AutoplayTarget = unplanned;
    FindPlacement(true);
    ExpectTarget(planned);
    EXPECT_LT(planned.y, fallingPiece.y);  // the target lies below the spawn place

    // From a chosen seed: the piece that seed draws first, planned alike.
    for (unsigned seed : {1u, 7u, 2026u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        const int16_t drawn = FallingPiece::ChooseKind(kindWeights[0], kindWeights[1], kindWeights[2],
                                                       kindWeights[3], kindWeights[4], kindWeights[5],
                                                       kindWeights[6]);
        StartPlay(seed);
        EXPECT_EQ(fallingPiece.kind, drawn);
        EXPECT_EQ(PieceCellsInGrid(), ExpectedPieceCells());
        EXPECT_TRUE(pieceFeed.empty());
        const AutoplayTargetRecord seeded = AutoplayTarget;
        FindPlacement(true);
        ExpectTarget(seeded);
    }
}

}  // namespace
