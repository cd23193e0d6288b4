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
        case KeyMoveXPlus: TryMove(&FallingPiece::MoveXPlus, &FallingPiece::MoveXMinus); break;
        case KeyMoveXMinus: TryMove(&FallingPiece::MoveXMinus, &FallingPiece::MoveXPlus); break;
        case KeyMoveZPlus: TryMove(&FallingPiece::MoveZPlus, &FallingPiece::MoveZMinus); break;
        case KeyMoveZMinus: TryMove(&FallingPiece::MoveZMinus, &FallingPiece::MoveZPlus); break;
        case KeyRotate: RotateToNextFit(); break;
        case KeyDrop: DropStep(); break;
        case KeyNewGame: NewGame(); break;
        case KeyOrthographic:
            viewState.orthographic = 1;
            RequestProjectionSetup();
            break;
        case KeyPerspective:
            viewState.orthographic = 0;
            RequestProjectionSetup();
            break;
        case KeyGridLines: viewState.showGridLines = ToggleSwitch(viewState.showGridLines); break;
        case KeyWireframe: viewState.wireframe = ToggleSwitch(viewState.wireframe); break;
        default: break;
    }
    RequestRedraw();
}
