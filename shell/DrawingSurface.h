#pragma once
// The saver's drawing surface: an OpenGL subwindow that covers only the
// square in which the well is drawn, centred in the saver's window, which
// itself stays black. Clearing, rasterising and copying frames to the screen
// then touch only the square: at 16:9 that is 44% fewer pixels than the whole
// window, and with a software renderer those pixels are most of the cost.
// Both windows take the same keys and mouse buttons.

// Creates the surface inside the current GLUT window (the saver's window)
// and makes it current; where the saver's window is itself the square, that
// window is the surface.
void CreateDrawingSurface();

// The saver's window's own callbacks: black, and the surface kept centred.
void OnWindowDisplay();
void OnWindowReshape(int width, int height);

// The window hooks' redraw request and projection set-up, aimed at the
// surface whichever window is current.
void RequestSurfaceRedraw();
void SetupSurfaceProjection();

// Makes the saver's window current again (for ShowSaverWindow).
void SelectSaverWindow();
