#pragma once

// How the game reaches the window without knowing about it: the saver points
// these at GLUT and the projection set-up at start; tests record the calls.
// A null hook does nothing.
struct WindowHooks {
    void (*requestRedraw)() = nullptr;
    void (*setupProjection)() = nullptr;
};

extern WindowHooks windowHooks;

inline void RequestRedraw() {
    if (windowHooks.requestRedraw) windowHooks.requestRedraw();
}

inline void RequestProjectionSetup() {
    if (windowHooks.setupProjection) windowHooks.setupProjection();
}
