// Long unattended play with the real rules and autoplayer, checking after
// every step that the game's state is still well formed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "GameTestSupport.h"
#include "autoplay/MoveController.h"
#include "autoplay/PlacementSearch.h"

namespace {

// Empty when the state is well formed, else what is wrong with it.
std::string Problems() {
    for (int32_t v : settledGrid.cells)
        if (v != 0 && v != SettledCell) return "settledGrid holds " + std::to_string(v);
    for (int y = 0; y < WellHeight; ++y)
        if (settledGrid.IsLayerFull(y)) return "settled layer " + std::to_string(y) + " is full";
    const FallingPiece& p = fallingPiece;
    if (p.kind < 0 || p.kind >= PieceKindCount) return "kind " + std::to_string(p.kind);
    if (p.orientationCount != pieceShapes[p.kind].orientationCount) return "orientationCount";
    if (p.orientation < 0 || p.orientation >= p.orientationCount)
        return "orientation " + std::to_string(p.orientation);
    if (AutoplayTarget.orientation < 0 || AutoplayTarget.orientation >= p.orientationCount)
        return "target orientation " + std::to_string(AutoplayTarget.orientation);
    if (PieceCellsInGrid() != ExpectedPieceCells()) return "pieceGrid does not hold the piece";
    for (int32_t v : pieceGrid.cells)
        if (v != 0 && v != pieceShapes[p.kind].cellValue) return "pieceGrid holds " + std::to_string(v);
    if (rotationAttempts < 0 || rotationAttempts > p.orientationCount) return "rotationAttempts";
    if (GetGridStatus() < StatusClear || GetGridStatus() > StatusLanded) return "gridStatus";
    return "";
}

TEST(WholeGame, LongPlayKeepsTheStateWellFormed) {
    ResetWell(Line);
    std::srand(20240611);
    fallingPiece.Spawn();
    FindPlacement(true);
    GameStats last = gameStats;
    for (int step = 0; step < 20000; ++step) {
        AutoplayStep();
        const std::string problem = Problems();
        ASSERT_EQ(problem, "") << "after step " << step;
        ASSERT_GE(gameStats.landings, last.landings);
        ASSERT_LE(gameStats.landings, last.landings + 1) << "two landings in one step";
        ASSERT_GE(gameStats.games, last.games);
        if (gameStats.games > last.games) {
            ASSERT_EQ(CountFilled(settledGrid), 0);
        }
        last = gameStats;
    }
    // The play got somewhere: pieces landed, layers vanished, games ended.
    EXPECT_GT(gameStats.landings, 500);
    EXPECT_GT(gameStats.layersRemoved, 0);
    EXPECT_GT(gameStats.games, 0);
}

}  // namespace
