#include "shell/CommandInterpreter.h"

#include "game/GameRules.h"
#include "shell/ProcessObjects.h"
#include "shell/WindowHooks.h"

namespace {

// True when the piece, as it now stands, leaves the well or overlaps a settled cell.
bool PieceDoesNotFit() {
    sceneGrid.Collide(settledGrid, pieceGrid);
    return IsGridStatusSet();
}

void TryMove(void (FallingPiece::*move)(), void (FallingPiece::*undo)()) {
    (fallingPiece.*move)();
    if (PieceDoesNotFit()) (fallingPiece.*undo)();
}

// Turns the piece to the next orientation that fits; if none does, it ends
// where it began after orientationCount turns.
void RotateToNextFit() {
    const int16_t start = fallingPiece.orientation;
    for (;;) {
        ClearGridStatus();
        fallingPiece.Rotate();
        if (!PieceDoesNotFit()) return;
        if (fallingPiece.orientation == start) return;
    }
}

}  // namespace

void CommandInterpreter::HandleCommand(unsigned char key, int /*x*/, int /*y*/) {
    ClearGridStatus();
    switch (key) {
        case 'd': TryMove(&FallingPiece::MoveXPlus, &FallingPiece::MoveXMinus); break;
        case 'a': TryMove(&FallingPiece::MoveXMinus, &FallingPiece::MoveXPlus); break;
        case 'x': TryMove(&FallingPiece::MoveZPlus, &FallingPiece::MoveZMinus); break;
        case 'w': TryMove(&FallingPiece::MoveZMinus, &FallingPiece::MoveZPlus); break;
        case 's': RotateToNextFit(); break;
        case ' ': DropStep(); break;
        case 'p': NewGame(); break;
        case '1':
            viewState.orthographic = 1;
            RequestProjectionSetup();
            break;
        case '2':
            viewState.orthographic = 0;
            RequestProjectionSetup();
            break;
        case '3': viewState.showGridLines = ToggleSwitch(viewState.showGridLines); break;
        case '4': viewState.wireframe = ToggleSwitch(viewState.wireframe); break;
        default: break;
    }
    RequestRedraw();
}
