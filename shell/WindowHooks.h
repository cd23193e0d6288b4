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
    // Destroys the windows and their OpenGL contexts.
    void (*releaseWindows)() = nullptr;
};

void RequestRedraw();
void RequestProjectionSetup();
void WaitForEvents(int timeoutMs);
// Ends the saver with status 0. The windows and their OpenGL contexts go
// first, while the OpenGL driver is whole: left to exit, GLUT would release
// them only after the driver's own static objects are gone, and Mesa's
// llvmpipe (Mesa 25) then crashes flushing work still queued.
[[noreturn]] void EndSaver();
