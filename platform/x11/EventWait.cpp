#include "platform/EventWait.h"

#include <GL/glx.h>
#include <poll.h>

void WaitForWindowEvents(int timeoutMs) {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) {
        poll(nullptr, 0, timeoutMs);
        return;
    }
    // XPending sends what is still buffered for the server and reads what
    // has arrived; events already read would never wake the poll below.
    if (XPending(display) > 0) return;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, timeoutMs);
}
