#pragma once
// The process-wide objects, all defined in ProcessObjects.cpp and declared
// here in the same order: first the plain records, valid before anything
// runs, then the objects in the order in which they must come into being.
#include <cstdint>

#include "autoplay/PlacementSearch.h"
#include "game/BlockGrid.h"
#include "game/FallingPiece.h"
#include "game/GameRules.h"
#include "render/MatrixBuilder.h"
#include "render/MessageTicker.h"
#include "shell/SettingsLoader.h"
#include "shell/ViewState.h"
#include "shell/WindowHooks.h"

// The status word every grid shares (StatusClear to StatusLanded).
extern int16_t gridStatus;
// The running saver's values from the settings file.
extern Settings settings;
// The view switches keys '1' to '4' change, and the spin.
extern ViewState viewState;
// Where the autoplayer steers the falling piece.
extern AutoplayTargetRecord AutoplayTarget;
// Turns issued since the last shift, drop or landing.
extern int32_t rotationAttempts;
// OpenGL name of the settled cells' picture; 0 for none.
extern int32_t textureId;
// How the game reaches the window; empty without one.
extern WindowHooks windowHooks;
// Games, landings and layers removed since start-up.
extern GameStats gameStats;

// Kinds on their way from the draw to the top of the well.
extern PieceFeed pieceFeed;
// The one reusable matrix every transform is built in.
extern MatrixBuilder matrixBuilder;
// Landed blocks.
extern BlockGrid settledGrid;
// The falling piece's cells only.
extern BlockGrid pieceGrid;
// The composed picture of a frame; receiver of collision tests.
extern BlockGrid sceneGrid;
// Scratch of one placement trial (the plain reference search's).
extern BlockGrid probeGrid;
// The one active piece, kept drawn in pieceGrid.
extern FallingPiece fallingPiece;
// The settings file, open for reading.
extern SettingsStream settingsStream;
// Process-clock deadline of the next autoplayer step.
extern int32_t nextAutoplayTick;
// Holds settings.textureFile until the texture is loaded.
extern TextureFileStorage textureFileStorage;
// The notice line's queue of blank and credit lines.
extern MessageTicker messageTicker;
