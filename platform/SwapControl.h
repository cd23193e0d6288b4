#pragma once

// Asks the driver to swap buffers only at vertical blank (swap interval 1),
// so on a real display the saver draws no more frames than the display
// shows. Needs the window's context to be current. Returns true when the
// driver took the request.
bool RequestVerticalSync();
