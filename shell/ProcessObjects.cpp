// Every process-wide object lives here, so that one translation unit fixes
// the order of construction: each object may rely on the ones above it, and
// they are destroyed in reverse order at exit.
#include "shell/ProcessObjects.h"

#include "clock/Clock.h"

// Plain records with constant initial values, valid before anything runs.
int16_t gridStatus = StatusClear;
Settings settings;
ViewState viewState;
AutoplayTargetRecord AutoplayTarget;
int32_t rotationAttempts = 0;
int32_t textureId = 0;
WindowHooks windowHooks;
GameStats gameStats;

// Constructed in this order.
PieceFeed pieceFeed;
MatrixBuilder matrixBuilder;
BlockGrid settledGrid(WellWidth, WellHeight, WellDepth);
BlockGrid pieceGrid(WellWidth, WellHeight, WellDepth);
BlockGrid sceneGrid(WellWidth, WellHeight, WellDepth);
BlockGrid probeGrid(WellWidth, WellHeight, WellDepth);
FallingPiece fallingPiece(pieceGrid);  // seeds the generator and spawns the first piece
SettingsStream settingsStream(SettingsFileName);
int32_t nextAutoplayTick = ProcessClockMs();
static const bool spinDeadlineStarted = (viewState.nextSpinUpdate = ProcessClockMs(), true);
TextureFileStorage textureFileStorage;
MessageTicker messageTicker;
