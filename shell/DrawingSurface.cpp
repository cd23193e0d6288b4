/*
 * Keeps the ids of the saver's window and of the square surface in it, and directs GLUT calls to
 * the right one. CreateDrawingSurface must run first, with the saver's window current, since the
 * other functions rely on both ids.
 */
#include "shell/DrawingSurface.h"

#include <GL/freeglut.h>

#include "platform/HostWindow.h"
#include "render/Transforms.h"

namespace {

int saverWindow = 0;
int surface = 0;

}  // namespace

void CreateDrawingSurface() {
    saverWindow = glutGetWindow();
    if (SaverWindowIsTheSquare()) {
        surface = saverWindow;
        return;
    }
    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    const int side = width > height ? height : width;
    // A 1920 x 1080 window gives side 1080 at (420, 0).
    surface = glutCreateSubWindow(saverWindow, (width - side) / 2, (height - side) / 2, side, side);
}

void OnWindowDisplay() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

void OnWindowReshape(int width, int height) {
    glViewport(0, 0, width, height);
    // The same square, at the same place, as a viewport in the whole window
    // would have: the picture is the same pixel for pixel.
    const int side = width > height ? height : width;
    // Positioning and reshaping act on the current window, hence the switch to the surface and
    // back.
    glutSetWindow(surface);
    glutPositionWindow((width - side) / 2, (height - side) / 2);
    glutReshapeWindow(side, side);
    glutSetWindow(saverWindow);
}

void RequestSurfaceRedraw() { glutPostWindowRedisplay(surface); }

void SetupSurfaceProjection() {
    // The projection belongs to the current window's OpenGL context; the caller's window is
    // remembered because it may be either one.
    const int current = glutGetWindow();
    glutSetWindow(surface);
    SetupProjection();
    glutSetWindow(current);
}

void SelectSaverWindow() { glutSetWindow(saverWindow); }
