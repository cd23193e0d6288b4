#include "RenderTestSupport.h"

#include <GL/glu.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "clock/Clock.h"
#include "render/FrameRenderer.h"
#include "render/RenderSetup.h"
#include "render/Transforms.h"
#include "shell/ProcessObjects.h"

int32_t FakeClocks::processMs = 0;
int32_t FakeClocks::wallSeconds = 0;

namespace {

// The software renderer reads its front buffer back as black, but it swaps
// by copying, so the frame just shown is still in the back buffer. Checked
// once, so that a platform that swaps otherwise fails loudly.
bool BackBufferSurvivesSwap() {
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
    glFinish();
    uint8_t pixel[3] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(1, 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    return pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 255;
}

}  // namespace

Matrix CurrentMatrix(GLenum which) {
    Matrix m{};
    glGetFloatv(which, m.data());
    return m;
}

::testing::AssertionResult MatricesNear(const Matrix& actual, const Matrix& expected,
                                        float tolerance) {
    for (int k = 0; k < 16; ++k) {
        if (!(std::fabs(actual[k] - expected[k]) <= tolerance)) {
            auto failure = ::testing::AssertionFailure();
            failure << "element " << k << ": " << actual[k] << " vs " << expected[k] << "\n";
            for (int i = 0; i < 16; ++i) failure << actual[i] << (i % 4 == 3 ? " | " : " ");
            failure << "\n";
            for (int i = 0; i < 16; ++i) failure << expected[i] << (i % 4 == 3 ? " | " : " ");
            return failure;
        }
    }
    return ::testing::AssertionSuccess();
}

void RenderTest::SetUp() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Each test starts as the process does: the picture name in heap storage
    // that SetupRendering releases.
    textureFileStorage.Release();
    settings = Settings();
    settings.textureFile = new char[TextureFileCapacity]();
    std::strcpy(settings.textureFile, "no-such-picture.jpg");
    viewState = ViewState();
    textureId = 0;
    settledGrid.Clear();
    pieceGrid.Clear();
    sceneGrid.Clear();
    ClearGridStatus();
    messageTicker.entries.clear();
    messageTicker.expiry = 0;

    FakeClocks::processMs = 1000;
    FakeClocks::wallSeconds = 1000;
    SetProcessClockSource(&FakeClocks::Process);
    SetWallClockSource(&FakeClocks::Wall);
    viewState.nextSpinUpdate = FakeClocks::processMs;
}

void RenderTest::TearDown() {
    SetProcessClockSource(nullptr);
    SetWallClockSource(nullptr);
    textureFileStorage.Release();
    if (textureId != 0) {
        const GLuint name = static_cast<GLuint>(textureId);
        glDeleteTextures(1, &name);
        textureId = 0;
    }
    glPopAttrib();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

void PrepareScene(int texturesEnabled) {
    settings.texturesEnabled = texturesEnabled;
    SetupRendering();
    OnReshape(WindowSide, WindowSide);
}

std::vector<uint8_t> DrawFrame() {
    OnDisplay();
    return ReadBackBuffer();
}

std::vector<uint8_t> ReadBackBuffer() {
    glFinish();
    std::vector<uint8_t> frame(WindowSide * WindowSide * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // See BackBufferSurvivesSwap.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WindowSide, WindowSide, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    return frame;
}

Rgb PixelAt(const std::vector<uint8_t>& frame, int x, int y) {
    const uint8_t* p = &frame[3 * (y * WindowSide + x)];
    return Rgb{p[0], p[1], p[2]};
}

void Project(float x, float y, float z, int& winX, int& winY) {
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx, wy, wz;
    gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz);
    winX = static_cast<int>(wx);
    winY = static_cast<int>(wy);
}

GLuint SolidTexture(uint8_t r, uint8_t g, uint8_t b) {
    uint8_t texels[4 * 4 * 3];
    for (int k = 0; k < 16; ++k) {
        texels[3 * k] = r;
        texels[3 * k + 1] = g;
        texels[3 * k + 2] = b;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// Under the leak checker: the OpenGL driver keeps the window's buffers to
// the end of the process. Its module is pinned below, so that the leak
// report can still name it; without the sanitizers this is unused.
extern "C" const char* __lsan_default_suppressions() { return "leak:_dri.so\n"; }

namespace {

// Keeps the loaded OpenGL driver in memory until the process has ended.
void PinOpenGlDriver() {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) return;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        const char* path = std::strchr(line, '/');
        if (path == nullptr || std::strstr(path, "_dri.so") == nullptr) continue;
        std::string name(path);
        name.erase(name.find_last_not_of("\n") + 1);
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        break;
    }
    std::fclose(maps);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to discover them) needs no display.
    if (!GTEST_FLAG_GET(list_tests)) {
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
        glutInitWindowSize(WindowSide, WindowSide);
        glutInitWindowPosition(0, 0);
        glutCreateWindow("render tests");
        static bool exposed = false;
        glutDisplayFunc([] { exposed = true; });
        for (int k = 0; k < 1000 && !exposed; ++k) glutMainLoopEvent();
        PinOpenGlDriver();
        if (!BackBufferSurvivesSwap()) {
            std::fprintf(stderr, "this OpenGL does not keep the back buffer across a swap; "
                                 "frames cannot be read back\n");
            return 1;
        }
    }
    const int status = RUN_ALL_TESTS();
    // The window and its context go while the driver is whole, as the saver
    // does it (EndSaver); at exit, Mesa's llvmpipe (Mesa 25) would crash
    // flushing what a test left queued.
    glutExit();
    return status;
}
