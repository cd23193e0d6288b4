#pragma once
// Matrices, projections, camera and viewport. Every helper multiplies the
// current OpenGL matrix on the right with a matrix from matrixBuilder.

void MultScale(float sx, float sy, float sz);
void MultTranslate(float tx, float ty, float tz);
void MultRotateX(float degrees);
void MultRotateY(float degrees);
void MultRotateZ(float degrees);
// At most one rotation: about x if onX, else y if onY, else z if onZ.
void RotateAboutAxis(float degrees, int onX, int onY, int onZ);
void LoadIdentityMatrix();

// Print "Projection error! Invalid Parameters" and leave the matrix alone on
// an empty or not-a-number range.
void Frustum(float left, float right, float bottom, float top, float zNear, float zFar);
void Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
void LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
            float upX, float upY, float upZ);

// Rebuilds the projection from viewState.orthographic; leaves GL_MODELVIEW current.
void SetupProjection();
// GLUT reshape callback: the largest centred square viewport.
void OnReshape(int width, int height);
