#include "game/GameRules.h"

#include <cstdlib>

#include "autoplay/PlacementSearch.h"
#include "shell/CommandInterpreter.h"
#include "shell/ProcessObjects.h"

void StartPlay() { FindPlacement(true); }

void StartPlay(unsigned seed) {
    std::srand(seed);
    fallingPiece.Spawn();
    StartPlay();
}

void DropStep() {
    ClearGridStatus();
    fallingPiece.MoveDown();
    sceneGrid.Collide(settledGrid, pieceGrid);
    if (!IsGridStatusSet()) return;

    // Blocked (by a settled cell or the floor): the piece lands where it was.
    ClearGridStatus();
    fallingPiece.MoveUp();
    settledGrid.StampSettled(pieceGrid);
    ++gameStats.landings;

    // The next piece enters, is planned for and is tested before any full
    // layer vanishes.
    fallingPiece.Spawn();
    rotationAttempts = 0;
    FindPlacement(true);
    sceneGrid.Collide(settledGrid, pieceGrid);
    if (IsGridStatusSet()) {
        CommandInterpreter::HandleCommand(KeyNewGame, 0, 0);
        return;
    }
    SetGridStatus(StatusLanded);
    gameStats.layersRemoved += settledGrid.RemoveFullLayers();
}

void NewGame() {
    viewState.spinAngleX = 0.0f;
    viewState.spinAngleY = 0.0f;
    viewState.spinAngleZ = 0.0f;
    settledGrid.Clear();
    sceneGrid.Clear();
    pieceGrid.Clear();
    fallingPiece.Spawn();
    FindPlacement(true);
    ++gameStats.games;
}
