#pragma once
// Without a host the saver covers the screen itself, as the host would: its
// GLUT window on the monitor that shows the well (the primary one, else the
// one the pointer is on), and one plain black window under it over the
// whole screen, so that nothing of the desktop shows on any monitor. Both
// are override-redirect, so that no window manager frames, moves or
// restacks them, and the saver grabs the keyboard and the pointer, so that
// input on any monitor reaches it and a manager's menus and focus changes
// cannot take it away. Monitors come from RandR 1.5 (a split made with
// `xrandr --setmonitor` counts), else Xinerama, else the screen is one;
// display changes move and resize both windows to the new layout.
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

// Maps the black window over the whole screen; the saver's window, mapped
// afterwards, comes above it.
void MapScreenCover();

// Takes over the saver's window once GLUT has made and mapped it at the
// well's monitor: its connection, its X window and its GLUT window number.
// Keeps it above the cover and starts grabbing input.
void TakeSaverWindow(Display* display, Window window, int glutWindow);

// Follows display changes, keeps the two windows above any other and grabs
// input until the grabs hold. Call it from the idle loop.
void PollScreenCover();
