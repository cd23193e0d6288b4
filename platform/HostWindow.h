#pragma once
// The saver's window, on its own over every monitor or, on X11, inside a
// window that the screen-saver host hands over in XSCREENSAVER_WINDOW or
// after the switch --window-id (a window id, decimal or 0x hexadecimal).
// On its own, the well is drawn on the primary monitor and black covers the
// rest of every monitor; input on any of them reaches the saver.
// Hosted, the GLUT window is created as a child of the host's window and
// fills it; it is never mapped at the top level, never made full screen, and
// follows the host window's size. Windows has no such host: its preview
// switch ends the saver at once.

#include "platform/HostSwitch.h"

// The environment variable through which the host names its window.
constexpr const char* HostWindowVariable = "XSCREENSAVER_WINDOW";


// Checks the host's window, named by the window-id switch and the argument
// after it (XScreenSaver's settings dialog) or else by XSCREENSAVER_WINDOW.
// True when neither is given, or when the id names an existing window on the
// default screen, which the saver will then fill. Otherwise writes one line
// naming the value to standard error and returns false; no window has been
// opened then.
bool ConnectToHostWindow(int argc, char** argv);

// The size the saver's window will have: the host's window, or else the
// monitor that shows the well. Needs no GLUT and opens no OpenGL, so it may
// come before glutInit.
void SaverWindowSize(int& width, int& height);

// True where the saver's window is itself the square in which the well is
// drawn (the rest of the screen covered otherwise), so that it needs no
// drawing surface inside it.
bool SaverWindowIsTheSquare();

// Creates the saver's GLUT window (the current GLUT window afterwards): a
// top-level window on the well's monitor, or, hosted, a child of the host's
// window that covers it.
void CreateSaverWindow(const char* title);

// Makes the window cover what it should: on its own, every monitor (black
// windows over all but the well's monitor, or all but the square where the
// window is the square) with input taken from all of them; nothing to do
// when hosted, where it already fills the host.
void ShowSaverWindow();

// Hosted: follows the host window's size and ends the process (status 0,
// silently) once the host window is gone. On its own: follows display
// changes (modes, monitors, the screen's size) and keeps the saver's windows
// on top. Cheap when nothing changed: no round trip to the X server. Call it
// from the idle loop.
void PollHostWindow();

// The idle callback to register: idle itself, or, where there is something
// to poll, a callback that calls PollHostWindow and then idle.
using IdleFunction = void (*)();
IdleFunction WithHostPolling(IdleFunction idle);
