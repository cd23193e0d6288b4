#include "shell/WindowHooks.h"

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
