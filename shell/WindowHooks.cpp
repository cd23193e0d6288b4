/*
 * Forwards the game's window requests through the windowHooks pointers and skips null ones, so
 * callers need not check whether a window exists.
 */
#include "shell/WindowHooks.h"

#include <cstdlib>

#include "shell/ProcessObjects.h"

void RequestRedraw() {
    if (windowHooks.requestRedraw) windowHooks.requestRedraw();
}

void RequestProjectionSetup() {
    if (windowHooks.setupProjection) windowHooks.setupProjection();
}

void WaitForEvents(int timeoutMs) {
    if (windowHooks.waitForEvents) windowHooks.waitForEvents(timeoutMs);
}

void EndSaver() {
    if (windowHooks.releaseWindows) windowHooks.releaseWindows();
    std::exit(0);
}
