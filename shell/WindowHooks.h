#pragma once

// How the game reaches the window without knowing about it: the saver points
// these at GLUT and the projection set-up at start; tests record the calls.
// A null hook does nothing.
struct WindowHooks {
    void (*requestRedraw)() = nullptr;
    void (*setupProjection)() = nullptr;
    // Blocks until the window has input for the program or the timeout has
    // passed, whichever comes first.
    void (*waitForEvents)(int timeoutMs) = nullptr;
};

extern WindowHooks windowHooks;

inline void RequestRedraw() {
    if (windowHooks.requestRedraw) windowHooks.requestRedraw();
}

inline void RequestProjectionSetup() {
    if (windowHooks.setupProjection) windowHooks.setupProjection();
}

inline void WaitForEvents(int timeoutMs) {
    if (windowHooks.waitForEvents) windowHooks.waitForEvents(timeoutMs);
}
