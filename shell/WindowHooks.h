#pragma once

// How the game reaches the window without knowing about it: the saver points
// these at GLUT and the projection set-up at start; tests record the calls.
// A null hook does nothing. The hooks themselves, windowHooks, are a
// process-wide object (shell/ProcessObjects.h).
struct WindowHooks {
    void (*requestRedraw)() = nullptr;
    void (*setupProjection)() = nullptr;
    // Blocks until the window has input for the program or the timeout has
    // passed, whichever comes first.
    void (*waitForEvents)(int timeoutMs) = nullptr;
};

void RequestRedraw();
void RequestProjectionSetup();
void WaitForEvents(int timeoutMs);
