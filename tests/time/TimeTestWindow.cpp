// The window that the clock tests draw their frames in.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include "render/Transforms.h"

int main(int argc, char** argv) {
    constexpr int WindowSide = 64;
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to discover them) needs no display.
    if (!GTEST_FLAG_GET(list_tests)) {
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
        glutInitWindowSize(WindowSide, WindowSide);
        glutCreateWindow("time tests");
        OnReshape(WindowSide, WindowSide);
    }
    const int status = RUN_ALL_TESTS();
    glutExit();  // while the OpenGL driver is whole, as the saver ends
    return status;
}
