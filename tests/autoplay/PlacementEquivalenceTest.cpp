// The fast placement search against the plain reference: same target, and
// the piece, pieceGrid and gridStatus left exactly as before, on many wells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "PlainPlacementSearch.h"
#include "GameTestSupport.h"
#include "autoplay/MoveController.h"
#include "autoplay/PlacementSearch.h"

namespace {

// The state a search may write or must restore. The cells are copied, because both searches work
// on the same global grid.
struct Outcome {
    AutoplayTargetRecord target;
    int32_t x, y, z, orientation;
    int16_t status;
    std::vector<int32_t> pieceCells;
};

// The status is set before the search, so both searches start from the same value, and the globals
// are captured straight after it.
Outcome Run(void (*search)(bool), bool avoidHoles, int16_t status) {
    SetGridStatus(status);
    search(avoidHoles);
    return {AutoplayTarget, fallingPiece.x, fallingPiece.y, fallingPiece.z, fallingPiece.orientation,
            gridStatus, pieceGrid.cells};
}

// Compares both searches on the current well and piece.
void ExpectSameSearch(bool avoidHoles, int16_t status, const std::string& where) {
    // Taken before either search runs, so a change made by the first one cannot slip into the
    // expected values.
    const std::vector<int32_t> settled = settledGrid.cells;
    const std::vector<int32_t> pieceBefore = pieceGrid.cells;
    // The two searches start from different impossible targets. A field that neither of them
    // writes then stays -7 in one and -9 in the other and fails the comparison, instead of
    // matching by accident.
    AutoplayTarget = AutoplayTargetRecord{-7, -7, -7, -7};
    const Outcome plain = Run(&FindPlacementPlain, avoidHoles, status);
    AutoplayTarget = AutoplayTargetRecord{-9, -9, -9, -9};
    const Outcome fast = Run(&FindPlacement, avoidHoles, status);
    SCOPED_TRACE(where);
    EXPECT_EQ(fast.target.x, plain.target.x);
    EXPECT_EQ(fast.target.y, plain.target.y);
    EXPECT_EQ(fast.target.z, plain.target.z);
    EXPECT_EQ(fast.target.orientation, plain.target.orientation);
    EXPECT_EQ(fast.x, plain.x);
    EXPECT_EQ(fast.y, plain.y);
    EXPECT_EQ(fast.z, plain.z);
    EXPECT_EQ(fast.orientation, plain.orientation);
    EXPECT_EQ(fast.status, status);
    EXPECT_EQ(plain.status, status);
    EXPECT_EQ(fast.pieceCells, pieceBefore);
    EXPECT_EQ(plain.pieceCells, pieceBefore);
    // Checked once after both runs, so a change to the settled cells by either search shows here.
    EXPECT_EQ(settledGrid.cells, settled);
}

enum class WellStyle { Empty, Stacked, Holes, NearlyFull, TopCells };

// Random wells of several characters: stacks without holes, stacks with
// covered holes and overhangs, wells filled nearly to the top, and stray
// cells right under the spawn place.
void FillRandomWell(WellStyle style, std::mt19937& rng) {
    settledGrid.Clear();
    std::uniform_int_distribution<int> percent(0, 99);
    for (int x = 0; x < WellWidth; ++x)
        for (int z = 0; z < WellDepth; ++z) {
            int top = 0;
            // The remainders set the column heights: 0 to 7 for Stacked, 0 to 13 for Holes, 12 to
            // 19 for NearlyFull and 0 to 5 for TopCells.
            switch (style) {
                case WellStyle::Empty: top = 0; break;
                case WellStyle::Stacked: top = percent(rng) % 8; break;
                case WellStyle::Holes: top = percent(rng) % 14; break;
                case WellStyle::NearlyFull: top = 12 + percent(rng) % 8; break;
                case WellStyle::TopCells: top = percent(rng) % 6; break;
            }
            for (int y = 0; y < top; ++y) {
                // About a quarter of the cells below the top are left out in these two styles. The
                // others draw no number here, so their columns are solid.
                const bool hole = style == WellStyle::Holes || style == WellStyle::NearlyFull
                                      ? percent(rng) < 25
                                      : false;
                if (!hole) FillCell(x, y, z);
            }
            // About 15 in 100 columns get one extra cell, in layers 14 to 19.
            if (style == WellStyle::TopCells && percent(rng) < 15) FillCell(x, 14 + percent(rng) % 6, z);
        }
}

// The fixed seed makes a failing case repeatable.
TEST(PlacementEquivalence, RandomWellsEveryKindSpawnAndOffSpawn) {
    std::mt19937 rng(20261216);
    const WellStyle styles[] = {WellStyle::Empty, WellStyle::Stacked, WellStyle::Holes,
                                WellStyle::NearlyFull, WellStyle::TopCells};
    int cases = 0;
    for (WellStyle style : styles) {
        for (int round = 0; round < 30; ++round) {
            FillRandomWell(style, rng);
            // One well serves every kind, which works because the searches must leave the settled
            // cells alone.
            for (int16_t kind = 0; kind < PieceKindCount; ++kind) {
                fallingPiece.SpawnKind(kind);
                // Odd rounds move the piece and every third round drops hole avoidance, so the
                // four combinations recur every six rounds; round 5 has both.
                const bool offSpawn = round % 2 == 1;
                if (offSpawn) {
                    // Anywhere, even partly outside the well or inside settled cells.
                    fallingPiece.x = static_cast<int32_t>(rng() % 6) - 1;
                    // Gives layers -1 to 20; x runs from -1 to 4 and z from -1 to 6. Rasterise
                    // follows once the place and orientation are final.
                    fallingPiece.y = static_cast<int32_t>(rng() % 22) - 1;
                    fallingPiece.z = static_cast<int32_t>(rng() % 8) - 1;
                    fallingPiece.orientation = static_cast<int16_t>(rng() % fallingPiece.orientationCount);
                    fallingPiece.Rasterise();
                }
                const int16_t status = static_cast<int16_t>(rng() % 4);
                const bool avoidHoles = round % 3 != 2;
                ExpectSameSearch(avoidHoles, status,
                                 "style " + std::to_string(static_cast<int>(style)) + " round " +
                                     std::to_string(round) + " kind " + std::to_string(kind));
                ++cases;
                // Stops at the first mismatch, so its trace names the one well and piece to look
                // at.
                if (HasFailure()) return;
            }
        }
    }
    // Guards against a loop that silently skips cases: 1050 are expected, which also ties the test
    // to seven piece kinds.
    EXPECT_EQ(cases, 5 * 30 * 7);
}

TEST(PlacementEquivalence, WholeGamesFromSeveralSeeds) {
    // Real wells and real piece positions: after every few autoplayer steps
    // both searches are asked about the state the game is in.
    for (unsigned seed : {1u, 77u, 4242u}) {
        ResetWell(Line);
        std::srand(seed);
        // Draws the first piece after seeding, replacing the Line from ResetWell, and then a
        // target is found for it before the first step.
        fallingPiece.Spawn();
        FindPlacement(true);
        for (int step = 0; step < 3000; ++step) {
            AutoplayStep();
            if (step % 7 == 0) {
                // The comparison overwrites AutoplayTarget with its markers and results, so the
                // game's own target is saved and put back; otherwise the check would alter the
                // game it observes.
                const AutoplayTargetRecord live = AutoplayTarget;
                ExpectSameSearch(1, gridStatus, "seed " + std::to_string(seed) + " step " + std::to_string(step));
                AutoplayTarget = live;
                if (HasFailure()) return;
            }
        }
        // Shows that the steps really played pieces through, so the comparisons did not all see
        // one stalled position.
        EXPECT_GT(gameStats.landings, 50);
    }
}

}  // namespace
