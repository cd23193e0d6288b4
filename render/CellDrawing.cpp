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

namespace {

bool drawEveryFace = false;

// The solid cube as glutSolidCube sends it: per face its normal and four
// corners, drawn as the triangles (0, 1, 2) and (0, 2, 3), faces in the
// order +z, +x, +y, -x, -y, -z. The same corners in the same order give the
// same pixels, depth included, where grid lines and faces meet.
struct SolidFace {
    unsigned bit;
    float normal[3];
    float corners[4][3];
};
const SolidFace SolidFaces[6] = {
    {FacePlusZ, {0, 0, 1}, {{.5f, .5f, .5f}, {-.5f, .5f, .5f}, {-.5f, -.5f, .5f}, {.5f, -.5f, .5f}}},
    {FacePlusX, {1, 0, 0}, {{.5f, .5f, .5f}, {.5f, -.5f, .5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}}},
    {FacePlusY, {0, 1, 0}, {{.5f, .5f, .5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f}, {-.5f, .5f, .5f}}},
    {FaceMinusX, {-1, 0, 0}, {{-.5f, .5f, .5f}, {-.5f, .5f, -.5f}, {-.5f, -.5f, -.5f}, {-.5f, -.5f, .5f}}},
    {FaceMinusY, {0, -1, 0}, {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, -.5f, .5f}, {-.5f, -.5f, .5f}}},
    {FaceMinusZ, {0, 0, -1}, {{.5f, -.5f, -.5f}, {-.5f, -.5f, -.5f}, {-.5f, .5f, -.5f}, {.5f, .5f, -.5f}}},
};

// The textured cube's faces in drawing order, as corner indices into cubeVertices.
struct TexturedFace {
    unsigned bit;
    int corners[4];
};
const TexturedFace TexturedFaces[6] = {
    {FaceMinusZ, {0, 3, 2, 1}},
    {FacePlusY, {2, 3, 7, 6}},
    {FaceMinusY, {0, 1, 5, 4}},
    {FaceMinusX, {0, 4, 7, 3}},
    {FacePlusX, {1, 2, 6, 5}},
    {FacePlusZ, {4, 5, 6, 7}},
};

bool FilledInScene(int x, int y, int z) {
    // Read directly: a neighbour outside the well is empty, and must not
    // set the status word as Get would.
    if (!sceneGrid.Inside(x, y, z)) return false;
    return sceneGrid.cells[sceneGrid.Index(x, y, z)] != EmptyCell;
}

}  // namespace

void SetDrawEveryFace(bool on) { drawEveryFace = on; }

unsigned VisibleFaces(int x, int y, int z) {
    unsigned faces = 0;
    if (!FilledInScene(x + 1, y, z)) faces |= FacePlusX;
    if (!FilledInScene(x - 1, y, z)) faces |= FaceMinusX;
    if (!FilledInScene(x, y + 1, z)) faces |= FacePlusY;
    if (!FilledInScene(x, y - 1, z)) faces |= FaceMinusY;
    if (!FilledInScene(x, y, z + 1)) faces |= FacePlusZ;
    if (!FilledInScene(x, y, z - 1)) faces |= FaceMinusZ;
    return faces;
}

void DrawSolidCubeFaces(unsigned faces) {
    if (faces == 0) return;
    glBegin(GL_TRIANGLES);
    for (const SolidFace& face : SolidFaces) {
        if (!(faces & face.bit)) continue;
        for (int k : {0, 1, 2, 0, 2, 3}) {
            glNormal3fv(face.normal);
            glVertex3fv(face.corners[k]);
        }
    }
    glEnd();
}

void DrawTexturedCubeFaces(unsigned faces) {
    for (const TexturedFace& face : TexturedFaces)
        if (faces & face.bit)
            DrawTexturedFace(face.corners[0], face.corners[1], face.corners[2], face.corners[3],
                             cubeVertices);
}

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

// Counter-clockwise seen from outside, so back-face culling keeps the outer faces.
void DrawTexturedCube() { DrawTexturedCubeFaces(AllCubeFaces); }

void DrawCell(int x, int y, int z, int value) {
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    SetCellColor(value);
    const unsigned faces =
        drawEveryFace || viewState.wireframe ? AllCubeFaces : VisibleFaces(x, y, z);
    if (viewState.wireframe) {
        glutWireCube(1.0);
    } else if (settings.texturesEnabled && value == SettledCell && textureId != 0) {
        glColor3f(1.0f, 1.0f, 1.0f);  // the lit white that the picture's colours modulate
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureId));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        if (drawEveryFace)
            DrawTexturedCube();
        else
            DrawTexturedCubeFaces(faces);
        glDisable(GL_TEXTURE_2D);
    } else if (drawEveryFace) {
        // Also the settled cell whose picture could not be loaded: texture 0
        // would turn it into a plain white cube, so it stays grey.
        glutSolidCube(1.0);
    } else {
        DrawSolidCubeFaces(faces);
    }
    glPopMatrix();
}
