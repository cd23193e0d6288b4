// The game under arbitrary command sequences: every input byte is one of the
// keys the interpreter knows, or an autoplayer step (a byte that is itself
// such a key stands for that key, 'A' for a step, any other by its value). After every command the
// grids hold only legal values and the piece's fields stay in range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "autoplay/MoveController.h"
#include "autoplay/PlacementSearch.h"
#include "game/GameRules.h"
#include "game/PieceShapes.h"
#include "shell/CommandInterpreter.h"
#include "shell/ProcessObjects.h"

namespace {

constexpr unsigned char Keys[] = {KeyRotate,   KeyMoveXMinus,   KeyMoveXPlus,   KeyMoveZMinus,
                                   KeyMoveZPlus, KeyDrop,         KeyNewGame,     KeyOrthographic,
                                   KeyPerspective, KeyGridLines, KeyWireframe};
constexpr size_t KeyCount = sizeof(Keys);
constexpr unsigned char AutoplayStepByte = 'A';

unsigned char CommandFor(uint8_t byte) {
    if (byte == AutoplayStepByte) return byte;
    for (unsigned char key : Keys)
        if (byte == key) return key;
    const size_t choice = byte % (KeyCount + 1);
    return choice == KeyCount ? AutoplayStepByte : Keys[choice];
}

[[noreturn]] void Fail(const char* what, size_t command, int a = 0, int b = 0, int c = 0) {
    std::fprintf(stderr, "game invariant broken after command %zu: %s (%d, %d, %d)\n", command, what,
                 a, b, c);
    std::abort();
}

void CheckInvariants(size_t command) {
    const FallingPiece& piece = fallingPiece;
    if (piece.kind < 0 || piece.kind >= PieceKindCount) Fail("kind out of range", command, piece.kind);
    const PieceShape& shape = pieceShapes[piece.kind];
    if (piece.orientationCount != shape.orientationCount)
        Fail("orientation count differs from the kind's", command, piece.kind, piece.orientationCount);
    if (piece.orientation < 0 || piece.orientation >= piece.orientationCount)
        Fail("orientation out of range", command, piece.orientation, piece.orientationCount);
    // Offsets reach at most 3 cells beyond the anchor, and every move is undone
    // when the piece leaves the well, so the anchor stays near the well.
    if (piece.x < -4 || piece.x > WellWidth + 3 || piece.y < -4 || piece.y > WellHeight + 3 ||
        piece.z < -4 || piece.z > WellDepth + 3)
        Fail("anchor far outside the well", command, piece.x, piece.y, piece.z);
    if (AutoplayTarget.orientation < 0 || AutoplayTarget.orientation >= piece.orientationCount)
        Fail("target orientation out of range", command, AutoplayTarget.orientation);

    // The piece's cells that lie inside the well, with the kind's value.
    int32_t expected[WellWidth * WellHeight * WellDepth] = {};
    const CellOffset* cells = shape.Orientation(piece.orientation);
    for (int32_t i = 0; i < shape.cellCount; ++i) {
        const int32_t x = piece.x + cells[i].dx, y = piece.y + cells[i].dy, z = piece.z + cells[i].dz;
        if (x >= 0 && x < WellWidth && y >= 0 && y < WellHeight && z >= 0 && z < WellDepth)
            expected[BlockGrid::CellIndex(x, y, z)] = shape.cellValue;
    }
    for (int32_t z = 0; z < WellDepth; ++z)
        for (int32_t y = 0; y < WellHeight; ++y)
            for (int32_t x = 0; x < WellWidth; ++x) {
                const size_t at = BlockGrid::CellIndex(x, y, z);
                const int32_t settled = settledGrid.cells[at];
                if (settled != EmptyCell && settled != SettledCell)
                    Fail("settled cell holds an illegal value", command, x, y, z);
                if (pieceGrid.cells[at] != expected[at])
                    Fail("piece grid differs from the piece's cells", command, x, y, z);
            }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input starts as the saver does: a fresh game with the first
    // placement search already made, and the generator seeded from the input.
    unsigned seed = 0;
    for (size_t i = 0; i < size && i < 4; ++i) seed = seed * 256 + data[i];
    std::srand(seed);
    viewState = ViewState();
    rotationAttempts = 0;
    ClearGridStatus();
    NewGame();
    CheckInvariants(0);

    for (size_t i = 0; i < size; ++i) {
        const unsigned char key = CommandFor(data[i]);
        if (key == AutoplayStepByte)
            AutoplayStep();
        else
            CommandInterpreter::HandleCommand(key, 0, 0);
        CheckInvariants(i + 1);
    }
    return 0;
}
