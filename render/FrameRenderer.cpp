#include "render/FrameRenderer.h"

#include <GL/freeglut.h>

#include "clock/Clock.h"
#include "render/CellDrawing.h"
#include "render/TextOverlay.h"
#include "render/Transforms.h"
#include "shell/ProcessObjects.h"

namespace {

const GLfloat LightPosition[4] = {1.0f, 1.0f, 1.0f, 0.0f};  // directional, from (1, 1, 1)
const GLfloat LightDiffuse[4] = {0.9f, 0.9f, 0.9f, 0.0f};
const GLfloat LightSpecular[4] = {1.0f, 1.0f, 1.0f, 0.0f};

// One spin step per frame at most, on its own deadline; missed periods are
// not made up.
void AdvanceSpin() {
    if (!DeadlinePassed(ProcessClockMs(), viewState.nextSpinUpdate)) return;
    viewState.nextSpinUpdate = DeadlineAfter(ProcessClockMs(), settings.spinPeriodMs);
    const float step = SpinStepDegrees(settings.spinPeriodMs);
    if (settings.spinAboutX) viewState.spinAngleX += step;
    if (settings.spinAboutY) viewState.spinAngleY += step;
    if (settings.spinAboutZ) viewState.spinAngleZ += step;
}

void Line(int x0, int y0, int z0, int x1, int y1, int z1) {
    glVertex3f(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(z0));
    glVertex3f(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(z1));
}

// The lattice of cell boundaries: lines along x, then along y, then along z.
// Lines carry no normals of their own, so lit they would take the shade of
// whatever normal the last cube of the previous frame left behind: mostly
// the ambient tenth of their grey. Unlit they show their grey steadily.
void DrawGridLines() {
    glDisable(GL_LIGHTING);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_LINES);
    for (int z = 0; z <= WellDepth; ++z)
        for (int y = 0; y <= WellHeight; ++y) Line(0, y, z, WellWidth, y, z);
    for (int z = 0; z <= WellDepth; ++z)
        for (int x = 0; x <= WellWidth; ++x) Line(x, 0, z, x, WellHeight, z);
    for (int y = 0; y <= WellHeight; ++y)
        for (int x = 0; x <= WellWidth; ++x) Line(x, y, 0, x, y, WellDepth);
    glEnd();
    glEnable(GL_LIGHTING);
}

}  // namespace

void OnDisplay() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetupProjection();
    LoadIdentityMatrix();

    // Set under the identity, so the light stays fixed to the viewer.
    glLightfv(GL_LIGHT0, GL_POSITION, LightPosition);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, LightSpecular);

    LookAt(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);

    AdvanceSpin();
    RotateAboutAxis(viewState.spinAngleX, 1, 0, 0);
    RotateAboutAxis(viewState.spinAngleY, 0, 1, 0);
    RotateAboutAxis(viewState.spinAngleZ, 0, 0, 1);

    // One cell is one unit; centre the well on the origin, a tenth the size.
    MultScale(0.1f, 0.1f, 0.1f);
    MultTranslate(-WellWidth / 2.0f, -WellHeight / 2.0f, -WellDepth / 2.0f);

    if (viewState.showGridLines) DrawGridLines();

    // Cubes are drawn centred on integer points; this makes each fill its lattice cell.
    MultTranslate(0.5f, 0.5f, 0.5f);

    DrawOverlayText(TickerLineX, TickerLineY, messageTicker.CurrentLine(), GLUT_BITMAP_HELVETICA_12);

    ClearGridStatus();
    sceneGrid.Clear();
    sceneGrid.Merge(settledGrid, pieceGrid);
    sceneGrid.DrawCells(DrawCell);

    glutSwapBuffers();
}
