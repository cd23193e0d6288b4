#pragma once
#include <array>

// One reusable 4 x 4 single-precision matrix in OpenGL's column-major order.
// Every builder starts from the identity, writes its own elements and
// returns the array, valid until the next builder call.
class MatrixBuilder {
public:
    MatrixBuilder();
    MatrixBuilder(const MatrixBuilder&) = delete;
    MatrixBuilder& operator=(const MatrixBuilder&) = delete;

    const float* Identity();
    const float* Scale(float sx, float sy, float sz);
    const float* Translate(float tx, float ty, float tz);
    const float* RotateX(float degrees);
    const float* RotateY(float degrees);
    const float* RotateZ(float degrees);

private:
    std::array<float, 16> elements;
};

constexpr float degreesToRadians = 0.017453292f;
