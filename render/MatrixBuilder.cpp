/*
 * Fills one reused array with an elementary transform and hands out a pointer into it. Each
 * builder resets to the identity first, so successive calls replace one another; combining
 * transforms is left to the caller's multiplication.
 */
#include "render/MatrixBuilder.h"

#include <cmath>

MatrixBuilder::MatrixBuilder() { Identity(); }

const float* MatrixBuilder::Identity() {
    // The diagonal of a 4 x 4 array sits at 0, 5, 10 and 15.
    for (int k = 0; k < 16; ++k) elements[k] = (k % 5 == 0) ? 1.0f : 0.0f;
    return elements.data();
}

const float* MatrixBuilder::Scale(float sx, float sy, float sz) {
    Identity();
    elements[0] = sx;
    elements[5] = sy;
    elements[10] = sz;
    return elements.data();
}

const float* MatrixBuilder::Translate(float tx, float ty, float tz) {
    Identity();
    elements[12] = tx;
    elements[13] = ty;
    elements[14] = tz;
    return elements.data();
}

namespace {

void CosSin(float degrees, float& c, float& s) {
    const float radians = degrees * degreesToRadians;
    c = std::cos(radians);
    s = std::sin(radians);
}

}  // namespace

const float* MatrixBuilder::RotateX(float degrees) {
    float c, s;
    CosSin(degrees, c, s);
    Identity();
    elements[5] = c;
    elements[6] = s;
    elements[9] = -s;
    elements[10] = c;
    return elements.data();
}

const float* MatrixBuilder::RotateY(float degrees) {
    float c, s;
    CosSin(degrees, c, s);
    Identity();
    elements[0] = c;
    // The sine's signs are the other way round from RotateX and RotateZ: at 90 degrees column 0,
    // the image of x, becomes (0, 0, -1).
    elements[2] = -s;
    elements[8] = s;
    elements[10] = c;
    return elements.data();
}

const float* MatrixBuilder::RotateZ(float degrees) {
    float c, s;
    CosSin(degrees, c, s);
    Identity();
    elements[0] = c;
    elements[1] = s;
    elements[4] = -s;
    elements[5] = c;
    return elements.data();
}
