#include "render/CellDrawing.h"

#include <GL/freeglut.h>

#include "game/BlockGrid.h"
#include "shell/ProcessObjects.h"

const float cubeVertices[8 * 3] = {
    -0.5f, -0.5f, -0.5f,
    0.5f,  -0.5f, -0.5f,
    0.5f,  0.5f,  -0.5f,
    -0.5f, 0.5f,  -0.5f,
    -0.5f, -0.5f, 0.5f,
    0.5f,  -0.5f, 0.5f,
    0.5f,  0.5f,  0.5f,
    -0.5f, 0.5f,  0.5f,
};

void SetCellColor(int value) {
    switch (value) {
        case 1: glColor3f(0.0f, 0.0f, 1.0f); break;
        case 2: glColor3f(0.0f, 1.0f, 0.0f); break;
        case 3: glColor3f(0.0f, 1.0f, 1.0f); break;
        case 4: glColor3f(1.0f, 0.0f, 0.0f); break;
        case 5: glColor3f(1.0f, 0.0f, 1.0f); break;
        case 6: glColor3f(1.0f, 1.0f, 0.0f); break;
        case SettledCell: glColor3f(0.5f, 0.5f, 0.5f); break;
        default: glColor3f(1.0f, 1.0f, 1.0f); break;  // 7 and anything unknown
    }
}

void DrawTexturedFace(int i0, int i1, int i2, int i3, const float* vertices) {
    static const float texCoords[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    const int corners[4] = {i0, i1, i2, i3};
    glBegin(GL_POLYGON);
    for (int k = 0; k < 4; ++k) {
        const float* corner = vertices + 3 * corners[k];
        glTexCoord2f(texCoords[k][0], texCoords[k][1]);
        // The corner's own position as its normal shades the cube as if
        // rounded; GL_NORMALIZE makes it unit length.
        glNormal3fv(corner);
        glVertex3fv(corner);
    }
    glEnd();
}

void DrawTexturedCube() {
    // Counter-clockwise seen from outside, so back-face culling keeps the outer faces.
    DrawTexturedFace(0, 3, 2, 1, cubeVertices);
    DrawTexturedFace(2, 3, 7, 6, cubeVertices);
    DrawTexturedFace(0, 1, 5, 4, cubeVertices);
    DrawTexturedFace(0, 4, 7, 3, cubeVertices);
    DrawTexturedFace(1, 2, 6, 5, cubeVertices);
    DrawTexturedFace(4, 5, 6, 7, cubeVertices);
}

void DrawCell(int x, int y, int z, int value) {
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    SetCellColor(value);
    if (viewState.wireframe) {
        glutWireCube(1.0);
    } else if (settings.texturesEnabled && value == SettledCell && textureId != 0) {
        glColor3f(1.0f, 1.0f, 1.0f);  // the lit white that the picture's colours modulate
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureId));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        DrawTexturedCube();
        glDisable(GL_TEXTURE_2D);
    } else {
        // Also the settled cell whose picture could not be loaded: texture 0
        // would turn it into a plain white cube, so it stays grey.
        glutSolidCube(1.0);
    }
    glPopMatrix();
}
