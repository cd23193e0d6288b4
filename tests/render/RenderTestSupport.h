#pragma once
// A real GLUT window with a Mesa context for the renderer's tests, and a
// fixture that puts the process-wide objects and the OpenGL state back as
// they are at start-up around every test.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

constexpr int WindowSide = 600;

using Matrix = std::array<float, 16>;

struct Rgb {
    int r, g, b;
};

// The process clocks, set by the tests.
struct FakeClocks {
    static int32_t processMs;
    static int32_t wallSeconds;
    static int32_t Process() { return processMs; }
    static int32_t Wall() { return wallSeconds; }
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// SetupRendering with the given texture switch and a 600 x 600 viewport.
void PrepareScene(int texturesEnabled);
// One frame through the display callback, as it was shown.
std::vector<uint8_t> DrawFrame();
// The back buffer as drawn so far, RGB rows from the bottom of the window.
std::vector<uint8_t> ReadBackBuffer();
Rgb PixelAt(const std::vector<uint8_t>& frame, int x, int y);
// Where a point in the current modelview coordinates lands in the window.
void Project(float x, float y, float z, int& winX, int& winY);
// A 4 x 4 texture of one colour, standing in for the decoded picture.
GLuint SolidTexture(uint8_t r, uint8_t g, uint8_t b);

Matrix CurrentMatrix(GLenum which);  // GL_PROJECTION_MATRIX or GL_MODELVIEW_MATRIX
::testing::AssertionResult MatricesNear(const Matrix& actual, const Matrix& expected,
                                        float tolerance = 1e-5f);
