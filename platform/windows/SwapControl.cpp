/*
 * Asks the driver through a WGL extension to pace buffer swaps by the vertical retrace; without a
 * current OpenGL context the lookup yields null and the result is false.
 */
#include "platform/SwapControl.h"

#include <windows.h>

bool RequestVerticalSync() {
    using SwapIntervalEXT = BOOL(WINAPI*)(int);
    const auto set = reinterpret_cast<SwapIntervalEXT>(
        reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
    return set != nullptr && set(1) != FALSE;
}
