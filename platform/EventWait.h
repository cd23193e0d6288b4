#pragma once

// Sleeps until the window system has input for the saver's window or
// timeoutMs have passed, whichever comes first. Input already queued ends it
// at once; a signal may end it early, which is harmless to callers that loop.
void WaitForWindowEvents(int timeoutMs);
