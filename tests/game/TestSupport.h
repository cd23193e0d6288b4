#pragma once
// Helpers shared by the game tests: put the process-wide game into a known
// state and record the window requests the game makes.
#include <string>
#include <vector>

#include "game/GameRules.h"
#include "shell/ProcessObjects.h"
#include "shell/WindowHooks.h"

struct WindowRecorder {
    static int redraws;
    static int projectionSetups;
    static void Redraw() { ++redraws; }
    static void Projection() { ++projectionSetups; }
    static void Install() {
        redraws = 0;
        projectionSetups = 0;
        windowHooks.requestRedraw = &Redraw;
        windowHooks.setupProjection = &Projection;
    }
};

// Empties the well and stands a piece of the given kind at its spawn place.
inline void ResetWell(int16_t kind) {
    settledGrid.Clear();
    sceneGrid.Clear();
    probeGrid.Clear();
    fallingPiece.SpawnKind(kind);
    rotationAttempts = 0;
    ClearGridStatus();
    gameStats = GameStats();
    viewState = ViewState();
}

inline void FillCell(int x, int y, int z) { settledGrid.Set(x, y, z, SettledCell); }

// Fills layer y except the listed (x, z) cells.
inline void FillLayerExcept(int y, std::vector<std::pair<int, int>> gaps) {
    for (int x = 0; x < WellWidth; ++x)
        for (int z = 0; z < WellDepth; ++z) {
            bool gap = false;
            for (auto& g : gaps) gap = gap || (g.first == x && g.second == z);
            if (!gap) FillCell(x, y, z);
        }
}

inline int CountFilled(const BlockGrid& g) {
    int n = 0;
    for (int32_t v : g.cells) n += v != 0;
    return n;
}
