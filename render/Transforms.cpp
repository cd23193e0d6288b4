/*
 * Builds model, camera and projection transforms and multiplies them into the current OpenGL
 * matrix, so what is multiplied last reaches a vertex first. The Mult helpers pass through the
 * shared matrixBuilder, while Frustum fills an array of its own. SetupProjection picks one of the
 * two projections, and OnReshape runs it before fitting the viewport.
 */
#include "render/Transforms.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "shell/ProcessObjects.h"

namespace {

// Sizes both views: the orthographic view's box and, as the distance of the
// perspective view's near plane, how wide that view looks.
constexpr float ViewScale = 0.9f;
constexpr const char* ProjectionErrorMessage = "Projection error! Invalid Parameters";

// An empty range would divide by zero; a NaN bound compares neither way, so
// it counts as empty too.
bool EmptyRange(float a, float b) { return !(a < b || a > b); }

void ReportProjectionError() { std::fputs(ProjectionErrorMessage, stdout); }

}  // namespace

void MultScale(float sx, float sy, float sz) { glMultMatrixf(matrixBuilder.Scale(sx, sy, sz)); }

void MultTranslate(float tx, float ty, float tz) {
    glMultMatrixf(matrixBuilder.Translate(tx, ty, tz));
}

void MultRotateX(float degrees) { glMultMatrixf(matrixBuilder.RotateX(degrees)); }
void MultRotateY(float degrees) { glMultMatrixf(matrixBuilder.RotateY(degrees)); }
void MultRotateZ(float degrees) { glMultMatrixf(matrixBuilder.RotateZ(degrees)); }

void RotateAboutAxis(float degrees, int onX, int onY, int onZ) {
    if (onX)
        MultRotateX(degrees);
    else if (onY)
        MultRotateY(degrees);
    else if (onZ)
        MultRotateZ(degrees);
}

void LoadIdentityMatrix() { glLoadMatrixf(matrixBuilder.Identity()); }

void Frustum(float left, float right, float bottom, float top, float zNear, float zFar) {
    if (EmptyRange(zFar, zNear) || EmptyRange(left, right) || EmptyRange(bottom, top)) {
        ReportProjectionError();
        return;
    }
    float m[16] = {};
    m[0] = 2.0f * zNear / (right - left);
    m[5] = 2.0f * zNear / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    // After the division by w, the near plane lands on -1 and the far plane on 1. With 0.54 and
    // 3.6, m[10] is about -1.353 and m[14] about -1.271, so z = -3.6 gives 3.6 over a w of 3.6.
    m[10] = -(zFar + zNear) / (zFar - zNear);
    m[11] = -1.0f;
    m[14] = -2.0f * zFar * zNear / (zFar - zNear);
    glMultMatrixf(m);
}

void Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    if (EmptyRange(zNear, zFar) || EmptyRange(left, right) || EmptyRange(bottom, top)) {
        ReportProjectionError();
        return;
    }
    // The translation below reaches a vertex first and centres the box; this scale then fits it to
    // -1 to 1. With depths 0 to 6.48, z = -6.48 moves to -3.24 and scales to 1.
    glScalef(2.0f / (right - left), 2.0f / (top - bottom), -2.0f / (zFar - zNear));
    // Positive z: the translation comes after the negative z scale.
    glTranslatef(-(left + right) / 2.0f, -(bottom + top) / 2.0f, (zNear + zFar) / 2.0f);
}

void LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
            float upX, float upY, float upZ) {
    // f points from the centre back to the eye, because the camera looks along negative z.
    float fx = eyeX - centreX;
    float fy = eyeY - centreY;
    float fz = eyeZ - centreZ;
    // Without a viewing direction the division below would yield NaN; the matrix stays as it was,
    // without even the eye translation.
    if (fx == 0.0f && fy == 0.0f && fz == 0.0f) return;
    const float fLength = std::sqrt(fx * fx + fy * fy + fz * fz);
    fx /= fLength;
    fy /= fLength;
    fz /= fLength;

    float sx = upY * fz - upZ * fy;
    float sy = upZ * fx - upX * fz;
    float sz = upX * fy - upY * fx;
    // The up vector may have any length, but must not be parallel to f, or s has no direction.
    const float sLength = std::sqrt(sx * sx + sy * sy + sz * sz);
    sx /= sLength;
    sy /= sLength;
    sz /= sLength;

    // f and s are unit length and orthogonal, so u needs no normalising.
    const float ux = fy * sz - fz * sy;
    const float uy = fz * sx - fx * sz;
    const float uz = fx * sy - fy * sx;

    // Each line here is a column, so s, u and f form the rows: the inverse of the camera's own
    // rotation.
    const float m[16] = {
        sx, ux, fx, 0.0f,
        sy, uy, fy, 0.0f,
        sz, uz, fz, 0.0f,
        0.0f, 0.0f, 0.0f, 1.0f,
    };
    glMultMatrixf(m);
    MultTranslate(-eyeX, -eyeY, -eyeZ);
}

void SetupProjection() {
    glMatrixMode(GL_PROJECTION);
    LoadIdentityMatrix();
    if (viewState.orthographic) {
        const float a = ViewScale * 0.6f;
        Ortho(-2.0f * a, 2.0f * a, -2.0f * a, 2.0f * a, 0.0f, 12.0f * a);
    } else {
        // The near plane is at 0.54 with a half-width of 0.6; a larger ViewScale moves it away and
        // narrows the view.
        Frustum(-0.6f, 0.6f, -0.6f, 0.6f, 0.6f * ViewScale, 0.6f * 6.0f);
    }
    glMatrixMode(GL_MODELVIEW);
}

void OnReshape(int width, int height) {
    SetupProjection();
    // Both projections are square, so another shape would stretch the scene: 800 x 600 gives side
    // 600 at (100, 0).
    const int side = width > height ? height : width;
    glViewport((width - side) / 2, (height - side) / 2, side, side);
}
