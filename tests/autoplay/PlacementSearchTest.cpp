#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "GameTestSupport.h"
#include "TargetExpectations.h"
#include "autoplay/PlacementSearch.h"

namespace {

// Random column heights up to 5, some with a hole covered by the cells above.
void RandomWell(unsigned seed) {
    std::srand(seed);
    settledGrid.Clear();
    for (int x = 0; x < WellWidth; ++x)
        for (int z = 0; z < WellDepth; ++z) {
            const int height = std::rand() % 6;
            for (int y = 0; y < height; ++y) FillCell(x, y, z);
            if (height > 1 && std::rand() % 3 == 0) settledGrid.Set(x, std::rand() % (height - 1), z, 0);
        }
}

TEST(PlacementSearch, EmptyWellTargets) {
    struct Case { int16_t kind; int x, y, z, o; };
    for (Case c : {Case{Line, 0, 0, 0, 0}, Case{Cube, 0, 1, 0, 0}, Case{Skew, 0, 0, 0, 5}}) {
        ResetWell(c.kind);
        FindPlacement(true);
        SCOPED_TRACE(c.kind);
        ExpectTarget(c.x, c.y, c.z, c.o);
    }
}

TEST(PlacementSearch, LeavesThePieceTheGridsAndTheStatusAsFound) {
    struct Case { int16_t kind; int x, y, z, o; int16_t status; };
    // Skew in an empty well takes the fallback search; the Line in
    // orientation 2 at x 2 reaches out of the well.
    for (Case c : {Case{Tee, 1, 19, 2, 0, StatusClear}, Case{Tee, 2, 14, 4, 7, StatusOutOfBounds},
                   Case{Skew, 2, 18, 1, 0, StatusLanded}, Case{Line, 2, 19, 2, 2, StatusOutOfBounds},
                   Case{Jay, 1, 12, 3, 11, StatusCollision}}) {
        for (bool emptyWell : {true, false}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << (emptyWell ? " empty well" : " random well"));
            ResetWell(c.kind);
            if (!emptyWell) RandomWell(c.kind + 1u);
            for (int i = 0; i < 40; ++i) sceneGrid.Set(i % 4, i % 20, i % 6, 1 + i % 8);
            PlacePiece(c.x, c.y, c.z, c.o);
            SetGridStatus(c.status);
            const std::vector<int32_t> settled = settledGrid.cells, scene = sceneGrid.cells,
                                       piece = pieceGrid.cells;
            FindPlacement(true);
            EXPECT_EQ(fallingPiece.kind, c.kind);
            EXPECT_EQ(fallingPiece.x, c.x);
            EXPECT_EQ(fallingPiece.y, c.y);
            EXPECT_EQ(fallingPiece.z, c.z);
            EXPECT_EQ(fallingPiece.orientation, c.o);
            EXPECT_EQ(pieceGrid.cells, piece);
            EXPECT_EQ(GetGridStatus(), c.status);
            EXPECT_EQ(settledGrid.cells, settled);
            EXPECT_EQ(sceneGrid.cells, scene);
        }
    }
}

TEST(PlacementSearch, CoveredHolesCountAsFilled) {
    // Layer 0 is a checkerboard, so a lying Line leaves a new hole wherever it
    // rests; only a standing Line in a gap adds none. The gap at (3, 0, 4) is
    // covered by a cell above it: it must not make every place look holed,
    // which would hand the choice to the search that admits holes.
    ResetWell(Line);
    for (int x = 0; x < WellWidth; ++x)
        for (int z = 0; z < WellDepth; ++z)
            if ((x + z) % 2 == 0) FillCell(x, 0, z);
    FillCell(3, 1, 4);
    FindPlacement(true);
    ExpectTarget(0, 3, 1, 1);
    // For comparison: admitting holes, a lying Line wins.
    FindPlacement(0);
    ExpectTarget(0, 1, 0, 0);
}

TEST(PlacementSearch, EveryColumnIsTried) {
    // Four solid layers with a single open column: only a standing Line
    // dropped into it rests lower than on top of the layers.
    struct Case { int x, z; };
    for (Case c : {Case{3, 5}, Case{0, 0}, Case{3, 0}, Case{0, 5}, Case{2, 3}}) {
        SCOPED_TRACE(testing::Message() << "open column " << c.x << "," << c.z);
        ResetWell(Line);
        for (int y = 0; y < 4; ++y) FillLayerExcept(y, {{c.x, c.z}});
        FindPlacement(true);
        ExpectTarget(c.x, 3, c.z, 1);
    }
}

TEST(PlacementSearch, PieceThatCannotFallKeepsItsOwnPlace) {
    struct Case { int16_t kind; int x, z, o; };
    for (Case c : {Case{Line, 0, 2, 2}, Case{Tee, 1, 3, 1}, Case{Cube, 2, 2, 0}}) {
        SCOPED_TRACE(c.kind);
        ResetWell(c.kind);
        const int top = fallingPiece.y;
        // Solid up to the piece's lowest cell, so that it rests where it stands.
        PlacePiece(c.x, top, c.z, c.o);
        int lowest = top;
        for (const GridCell& cell : PieceCellsInGrid()) lowest = std::min(lowest, cell.y);
        for (int y = 0; y < lowest; ++y) FillLayerExcept(y, {});
        AutoplayTarget = AutoplayTargetRecord{9, 9, 9, 9};
        FindPlacement(true);
        ExpectTarget(c.x, top, c.z, c.o);
    }
}

TEST(PlacementSearch, OrientationsReachingAboveTheAnchorNeverWinFromTheTop) {
    const std::map<int16_t, std::set<int>> reachingUp = {
        {Tee, {2, 4, 5, 6, 7, 11}}, {Ell, {2, 4, 6, 7, 10, 11}}, {Jay, {4}}};
    for (const auto& [kind, orientations] : reachingUp) {
        std::set<int> fromTable;
        for (int o = 0; o < pieceShapes[kind].orientationCount; ++o)
            for (int i = 0; i < pieceShapes[kind].cellCount; ++i)
                if (pieceShapes[kind].Orientation(o)[i].dy > 0) fromTable.insert(o);
        EXPECT_EQ(fromTable, orientations) << "kind " << kind;
        for (unsigned seed = 0; seed < 30; ++seed)
            for (bool avoidHoles : {true, false}) {
                ResetWell(kind);
                if (seed > 0) RandomWell(seed);
                FindPlacement(avoidHoles);
                EXPECT_EQ(orientations.count(AutoplayTarget.orientation), 0u)
                    << "kind " << kind << " seed " << seed << " avoidHoles " << avoidHoles;
                EXPECT_LT(AutoplayTarget.y, 19);
            }
    }
}

TEST(PlacementSearch, StandingJayWinsOnlyWhenItFitsWhereTheSearchBegins) {
    // Admitting holes, the Jay standing on its anchor (orientation 4) rests
    // lowest in the corner of an empty well, but from layer 19 its upper cells
    // leave the well.
    ResetWell(Jay);
    FindPlacement(0);
    ExpectTarget(0, 0, 0, 8);
    PlacePiece(2, 17, 2, 0);
    FindPlacement(0);
    ExpectTarget(0, 0, 0, 4);
}

}  // namespace
