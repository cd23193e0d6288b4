#include "platform/EventWait.h"

#include <windows.h>

// Any message for the thread ends the wait; GLUT's loop then dispatches it.
void WaitForWindowEvents(int timeoutMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(timeoutMs < 0 ? 0 : timeoutMs), QS_ALLINPUT);
}
