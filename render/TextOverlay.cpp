#include "render/TextOverlay.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

void BeginOverlay2D() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, OverlaySpaceSize, 0.0, OverlaySpaceSize);
    // Turn y over so that 0 is the top edge; bitmaps stay upright.
    glScalef(1.0f, -1.0f, 1.0f);
    glTranslatef(0.0f, -static_cast<float>(OverlaySpaceSize), 0.0f);
    glMatrixMode(GL_MODELVIEW);
}

void EndOverlay2D() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void DrawOverlayText(float x, float y, const char* text, void* font) {
    BeginOverlay2D();
    glPushMatrix();
    glLoadIdentity();
    // Far beyond 1, so the lit raster colour saturates to white whatever the light.
    glColor3f(10.0f, 10.0f, 10.0f);
    DrawBitmapString(x, y, 0, font, text);
    glPopMatrix();
    EndOverlay2D();
}

void DrawBitmapString(float x, float y, int spacing, void* font, const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    // Glyph widths are in pixels, the pen moves in overlay units: on a
    // viewport larger than 600 pixels an unscaled advance would spread the
    // letters apart (and crowd them on a smaller one).
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float unitsPerPixel =
        viewport[2] > 0 ? static_cast<float>(OverlaySpaceSize) / static_cast<float>(viewport[2]) : 1.0f;
    float pen = static_cast<float>(static_cast<int>(x));
    for (const char* p = text; *p != '\0'; ++p) {
        const int ch = static_cast<unsigned char>(*p);
        // Each glyph at an explicit pen position, not where the previous
        // glyph left the raster position.
        glRasterPos2f(pen, y);
        glutBitmapCharacter(font, ch);
        pen += static_cast<float>(glutBitmapWidth(font, ch) + spacing) * unitsPerPixel;
    }
}
