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

extern int16_t gridStatus;  // the status word every grid shares
extern Settings settings;
extern ViewState viewState;
extern AutoplayTargetRecord AutoplayTarget;
extern int32_t rotationAttempts;
extern int32_t textureId;
extern WindowHooks windowHooks;
extern GameStats gameStats;

extern PieceFeed pieceFeed;
extern MatrixBuilder matrixBuilder;
extern BlockGrid settledGrid;  // landed blocks
extern BlockGrid pieceGrid;    // the falling piece's cells only
extern BlockGrid sceneGrid;    // the composed picture of a frame; receiver of collision tests
extern BlockGrid probeGrid;    // scratch of one placement trial (the plain reference search's)
extern FallingPiece fallingPiece;
extern SettingsStream settingsStream;
extern int32_t nextAutoplayTick;
extern TextureFileStorage textureFileStorage;
extern MessageTicker messageTicker;
