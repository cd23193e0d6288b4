#pragma once
// Without a host the saver covers the screen itself, as the host would: one
// plain black window over the whole screen, so that nothing of the desktop
// shows on any monitor, and inside it the saver's GLUT window on the monitor
// that shows the well (the primary one, else the one the pointer is on).
// The cover is override-redirect, so that no window manager frames, moves or
// restacks it. The saver's window is its child rather than a second
// top-level window: a compositor then has one surface to show, which it
// cannot stack apart from the saver's or leave stale when it is hidden (sway
// 1.10 does not show a resize of a top-level surface that another one hides
// wholly). The saver grabs the keyboard and the pointer, so that
// input on any monitor reaches it and a manager's menus and focus changes
// cannot take it away. Monitors come from RandR 1.5 (a split made with
// `xrandr --setmonitor` counts), else Xinerama, else the screen is one;
// display changes resize the cover and move the saver's window to the new
// layout.
#include <X11/Xlib.h>

struct ScreenBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenBox& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// Opens a connection of its own to the display and reads the layout. False
// when the display cannot be opened (GLUT then reports it as usual).
bool StartScreenCover();

// The monitor that shows the well: where the saver's window goes.
ScreenBox WellMonitor();

// Maps the black window over the whole screen and returns it: the saver's
// window is made inside it, at the well's monitor (the cover's origin is
// the screen's).
Window MapScreenCover();

// Takes over the saver's window once GLUT has made and mapped it at the
// well's monitor: its connection, its X window and its GLUT window number.
// Keeps the cover above every other window and starts grabbing input.
void TakeSaverWindow(Display* display, Window window, int glutWindow);

// Follows display changes, keeps the cover above any other window and grabs
// input until the grabs hold. Call it from the idle loop.
void PollScreenCover();
