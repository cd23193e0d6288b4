/*
 * Drives the command interpreter one key at a time and checks what each key leaves behind in the
 * game's shared objects. A test first puts the well, the falling piece or the view into a known
 * state, then presses a key and compares the piece's fields, the cells in the grids, the grid
 * status and the view switches with what it expects. The window is replaced by a recorder whose
 * counts show how often a key asked for a redraw or a projection set-up. These objects outlive a
 * single test, so state and counts have to be set up again before they are relied on.
 */
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "shell/CommandInterpreter.h"

namespace {

void Press(unsigned char key) { CommandInterpreter::HandleCommand(key, 17, 23); }

TEST(CommandInterpreter, MovesShiftThePieceByOneCell) {
    struct Case { unsigned char key; int dx, dz; };
    for (Case c : {Case{'a', -1, 0}, Case{'d', 1, 0}, Case{'w', 0, -1}, Case{'x', 0, 1}}) {
        SCOPED_TRACE(c.key);
        ResetWell(Tee);
        PlacePiece(1, 10, 2, 9);  // spans x 1 to 2 and z 1 to 3
        // Installed afresh in each round, after the set-up, because the check for exactly one
        // redraw needs counts that start from zero.
        WindowRecorder::Install();
        Press(c.key);
        EXPECT_EQ(fallingPiece.x, 1 + c.dx);
        EXPECT_EQ(fallingPiece.z, 2 + c.dz);
        EXPECT_EQ(fallingPiece.y, 10);
        // Right coordinates are not enough: the cells marked in the piece grid must have moved
        // along with them.
        EXPECT_EQ(PieceCellsInGrid(), ExpectedPieceCells());
        EXPECT_EQ(GetGridStatus(), StatusClear);
        EXPECT_EQ(WindowRecorder::redraws, 1);
    }
}

TEST(CommandInterpreter, MovesIntoAWallOrABlockAreUndone) {
    // A Tee in orientation 0 spans x - 1 to x + 1 and lies in one z column.
    struct Case { unsigned char key; int x, z; bool blockInstead; int16_t status; };
    for (Case c : {Case{'d', 2, 2, false, StatusOutOfBounds}, Case{'a', 1, 2, false, StatusOutOfBounds},
                   Case{'w', 1, 0, false, StatusOutOfBounds}, Case{'x', 1, 5, false, StatusOutOfBounds},
                   Case{'a', 2, 2, true, StatusCollision}, Case{'d', 1, 2, true, StatusCollision},
                   Case{'w', 1, 2, true, StatusCollision}, Case{'x', 1, 2, true, StatusCollision}}) {
        SCOPED_TRACE(testing::Message() << c.key << (c.blockInstead ? " into a block" : " into a wall"));
        ResetWell(Tee);
        PlacePiece(c.x, 10, c.z, 0);
        if (c.blockInstead) {
            // The block goes just past the Tee's end on the side it moves to. With 'a' and x 2 the
            // Tee covers x 1 to 3, so the block is at 0; with 'd' and x 1 it covers 0 to 2, so the
            // block is at 3. For 'w' and 'x' a block beside the middle cell is enough.
            const int bx = c.key == 'a' ? c.x - 2 : c.key == 'd' ? c.x + 2 : c.x;
            const int bz = c.key == 'w' ? c.z - 1 : c.key == 'x' ? c.z + 1 : c.z;
            FillCell(bx, 10, bz);
        }
        const std::set<GridCell> before = PieceCellsInGrid();
        WindowRecorder::Install();
        Press(c.key);
        EXPECT_EQ(fallingPiece.x, c.x);
        EXPECT_EQ(fallingPiece.z, c.z);
        EXPECT_EQ(PieceCellsInGrid(), before);
        EXPECT_EQ(GetGridStatus(), c.status) << "the failed test's report stays";
        EXPECT_EQ(WindowRecorder::redraws, 1);
    }
}

// A key that leaves both orientation and cells as they were still asks for one redraw.
TEST(CommandInterpreter, RotateCubeChangesNothing) {
    ResetWell(Cube);
    const std::set<GridCell> before = PieceCellsInGrid();
    WindowRecorder::Install();
    Press('s');
    EXPECT_EQ(fallingPiece.orientation, 0);
    EXPECT_EQ(PieceCellsInGrid(), before);
    EXPECT_EQ(WindowRecorder::redraws, 1);
}

// At x 0 with nothing below, orientation 1 fits at once. With the block at layer 17 it collides,
// and 2 fits because it covers x 0 to 3. At x 2 orientation 2 would reach x 5, outside the well,
// so the search ends back at 0.
TEST(CommandInterpreter, RotateTakesTheNextOrientationThatFits) {
    struct Case { int x; bool blockDown; int expected; };
    // A Line at layer 19: orientation 1 hangs down from the anchor, 2 reaches
    // to x + 3, and 0 is the start.
    for (Case c : {Case{0, false, 1}, Case{0, true, 2}, Case{2, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << (c.blockDown ? " blocked below" : ""));
        ResetWell(Line);
        PlacePiece(c.x, 19, 2, 0);
        if (c.blockDown) FillCell(c.x, 17, 2);
        const std::set<GridCell> before = PieceCellsInGrid();
        WindowRecorder::Install();
        Press('s');
        EXPECT_EQ(fallingPiece.orientation, c.expected);
        EXPECT_EQ(fallingPiece.x, c.x);
        EXPECT_EQ(fallingPiece.y, 19);
        EXPECT_EQ(fallingPiece.z, 2);
        EXPECT_EQ(PieceCellsInGrid(), ExpectedPieceCells());
        if (c.expected == 0) {
            // Orientations tried and rejected on the way must leave no cells behind.
            EXPECT_EQ(PieceCellsInGrid(), before);
        }
        EXPECT_EQ(WindowRecorder::redraws, 1);
    }
}

TEST(CommandInterpreter, RotateWhenEveryOtherOrientationCollidesComesBack) {
    ResetWell(Tee);
    PlacePiece(1, 10, 2, 3);
    // Block everything around the Tee in orientation 3 except its own cells.
    for (int x = 0; x < WellWidth; ++x)
        for (int y = 8; y <= 12; ++y)
            for (int z = 0; z < WellDepth; ++z) FillCell(x, y, z);
    // The fill above covers the Tee's own cells too, so they are emptied again here; otherwise
    // orientation 3 would collide as well and there would be nothing valid to come back to.
    for (const GridCell& c : PieceCellsInGrid()) settledGrid.Set(c.x, c.y, c.z, 0);
    const std::set<GridCell> before = PieceCellsInGrid();
    Press('s');
    EXPECT_EQ(fallingPiece.orientation, 3);
    EXPECT_EQ(PieceCellsInGrid(), before);
}

// Pressing the key of the projection already in use is not skipped: the second '1' raises the
// set-up count to 2 although the switch stays at 1. Five presses thus give five set-ups and five
// redraws.
TEST(CommandInterpreter, ProjectionKeysSetUpTheProjectionEachTime) {
    ResetWell(Line);
    WindowRecorder::Install();
    Press('1');
    Press('1');
    EXPECT_EQ(viewState.orthographic, 1);
    EXPECT_EQ(WindowRecorder::projectionSetups, 2);
    Press('2');
    EXPECT_EQ(viewState.orthographic, 0);
    EXPECT_EQ(WindowRecorder::projectionSetups, 3);
    Press('2');
    EXPECT_EQ(viewState.orthographic, 0);
    Press('1');
    EXPECT_EQ(viewState.orthographic, 1);
    EXPECT_EQ(WindowRecorder::projectionSetups, 5);
    EXPECT_EQ(WindowRecorder::redraws, 5);
}

TEST(CommandInterpreter, GridLinesAndWireframeToggle) {
    struct Case { int before, after; };
    // The expected values follow (v + 1) % 2, not a plain logical not: 5 gives 6 % 2 = 0, and -2
    // gives -1 % 2 = -1, because the remainder takes the sign of the left operand.
    for (Case c : {Case{0, 1}, Case{1, 0}, Case{2, 1}, Case{5, 0}, Case{-2, -1}}) {
        viewState.showGridLines = c.before;
        Press('3');
        EXPECT_EQ(viewState.showGridLines, c.after) << "from " << c.before;
    }
    viewState.wireframe = 0;
    Press('4');
    EXPECT_EQ(viewState.wireframe, 1);
    Press('4');
    EXPECT_EQ(viewState.wireframe, 0);
}

TEST(CommandInterpreter, UnknownKeyOnlyRedraws) {
    ResetWell(Tee);
    PlacePiece(1, 10, 2, 4);
    FillCell(0, 0, 0);
    viewState = ViewState{0, 0, 1, 1.5f, 12.5f, 7.0f, 40};  // every switch away from its start value
    const ViewState view = viewState;
    // Set to something other than clear, so that the check for StatusClear below proves that even
    // an unknown key resets the status.
    SetGridStatus(StatusLanded);
    const std::vector<int32_t> settled = settledGrid.cells, piece = pieceGrid.cells;
    WindowRecorder::Install();
    Press('b');
    EXPECT_EQ(settledGrid.cells, settled);
    EXPECT_EQ(pieceGrid.cells, piece);
    EXPECT_EQ(fallingPiece.x, 1);
    EXPECT_EQ(fallingPiece.y, 10);
    EXPECT_EQ(fallingPiece.z, 2);
    EXPECT_EQ(fallingPiece.orientation, 4);
    EXPECT_EQ(viewState.orthographic, view.orthographic);
    EXPECT_EQ(viewState.showGridLines, view.showGridLines);
    EXPECT_EQ(viewState.wireframe, view.wireframe);
    EXPECT_EQ(viewState.spinAngleX, view.spinAngleX);
    EXPECT_EQ(viewState.spinAngleY, view.spinAngleY);
    EXPECT_EQ(viewState.spinAngleZ, view.spinAngleZ);
    EXPECT_EQ(viewState.nextSpinUpdate, view.nextSpinUpdate);
    EXPECT_EQ(GetGridStatus(), StatusClear);
    EXPECT_EQ(WindowRecorder::redraws, 1);
    EXPECT_EQ(WindowRecorder::projectionSetups, 0);
}

TEST(CommandInterpreter, SpaceDropsAndPStartsANewGame) {
    ResetWell(Line);
    WindowRecorder::Install();
    Press(' ');
    // One press in an empty well leaves the anchor at 18, far above the floor, so the key does not
    // carry the piece all the way down.
    EXPECT_EQ(fallingPiece.y, 18);
    // A settled cell and a turned view give the new game something to wipe out.
    FillCell(0, 0, 0);
    viewState.spinAngleZ = 3.0f;
    Press('p');
    EXPECT_EQ(CountFilled(settledGrid), 0);
    EXPECT_EQ(viewState.spinAngleZ, 0.0f);
    EXPECT_EQ(gameStats.games, 1);
    EXPECT_EQ(WindowRecorder::redraws, 2);
}

}  // namespace
