#include "render/TextOverlay.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

namespace {

constexpr double OverlaySize = 600.0;

}  // namespace

void BeginOverlay2D() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, OverlaySize, 0.0, OverlaySize);
    // Turn y over so that 0 is the top edge; bitmaps stay upright.
    glScalef(1.0f, -1.0f, 1.0f);
    glTranslatef(0.0f, -static_cast<float>(OverlaySize), 0.0f);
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
    int pen = static_cast<int>(x);
    for (const char* p = text; *p != '\0'; ++p) {
        const int ch = static_cast<unsigned char>(*p);
        // Each glyph at an explicit integer pen position, not where the
        // previous glyph left the raster position.
        glRasterPos2f(static_cast<float>(pen), y);
        glutBitmapCharacter(font, ch);
        pen += glutBitmapWidth(font, ch) + spacing;
    }
}
