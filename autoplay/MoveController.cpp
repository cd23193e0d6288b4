/*
 * Compares a snapshot of the falling piece with the target and tries corrections in turn,
 * returning as soon as one has really changed the piece. A command that leaves the piece as it was
 * falls through to the next, so one call may issue several keys. The rotationAttempts counter
 * outlives the call and limits how long turning is tried first.
 */
#include "autoplay/MoveController.h"

#include "game/GameRules.h"
#include "shell/CommandInterpreter.h"
#include "shell/ProcessObjects.h"

namespace {

struct PieceSnapshot {
    int32_t x, y, z, orientation;

    static PieceSnapshot Of(const FallingPiece& p) { return {p.x, p.y, p.z, p.orientation}; }
    bool ChangedIn(const FallingPiece& p) const {
        return p.x != x || p.y != y || p.z != z || p.orientation != orientation;
    }
};

void Issue(unsigned char key) { CommandInterpreter::HandleCommand(key, 0, 0); }

}  // namespace

void AutoplayStep() {
    const AutoplayTargetRecord target = AutoplayTarget;
    FallingPiece& piece = fallingPiece;
    // This must be a copy: piece refers to the live object, which the issued keys change.
    const PieceSnapshot before = PieceSnapshot::Of(piece);

    // Lined up in x, z and orientation: lower it until it lands.
    if (before.orientation == target.orientation && before.x == target.x && before.z == target.z) {
        DropStep();
        return;
    }

    // With 4 orientations, attempts 0 to 3 issue a turn; after that turning is skipped until a
    // shift or drop command resets the counter.
    if (rotationAttempts < piece.orientationCount && before.orientation != target.orientation) {
        Issue(KeyRotate);
        ++rotationAttempts;
        if (before.ChangedIn(piece)) return;
    }

    if (before.x != target.x) {
        Issue(before.x > target.x ? KeyMoveXMinus : KeyMoveXPlus);
        rotationAttempts = 0;
        if (before.ChangedIn(piece)) return;
    }

    if (before.z != target.z) {
        Issue(before.z > target.z ? KeyMoveZMinus : KeyMoveZPlus);
        rotationAttempts = 0;
        if (before.ChangedIn(piece)) return;
    }

    if (before.y > target.y) {
        Issue(KeyDrop);
        rotationAttempts = 0;
        if (before.ChangedIn(piece)) return;
    }

    // Nothing helped: force the target orientation untested, or, when the
    // piece already has it, give up on this game.
    piece.orientation = static_cast<int16_t>(target.orientation);
    piece.Rasterise();
    if (!before.ChangedIn(piece)) Issue(KeyNewGame);
}
