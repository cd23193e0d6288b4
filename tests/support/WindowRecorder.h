#pragma once
// Stands in for the window: counts the redraw and projection requests that
// reach it through the window hooks.
#include "shell/ProcessObjects.h"

struct WindowRecorder {
    static inline int redraws = 0;
    static inline int projectionSetups = 0;
    static void Redraw() { ++redraws; }
    static void Projection() { ++projectionSetups; }
    static void Install() {
        redraws = 0;
        projectionSetups = 0;
        windowHooks.requestRedraw = &Redraw;
        windowHooks.setupProjection = &Projection;
    }
    static void Uninstall() { windowHooks = WindowHooks(); }
};
