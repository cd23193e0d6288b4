// The saver draws in a square window of its own, centred in its black
// window. Frames of wells of several kinds drawn there must match those drawn
// in a square viewport centred in the whole window, but for the rounding that
// a viewport's offset brings.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "RenderTestSupport.h"
#include "render/FrameRenderer.h"
#include "render/RenderSetup.h"
#include "render/Transforms.h"
#include "shell/ProcessObjects.h"

namespace {

using SquareSurfaceTest = RenderTest;

constexpr int WideWidth = 960;  // the square in the middle, 180 pixels each side

// A window of its own, with the scene's state set up in its context.
int OpenWindow(int width, int height) {
    const int previous = glutGetWindow();
    glutInitWindowSize(width, height);
    const int window = glutCreateWindow("square surface");
    static bool exposed;
    exposed = false;
    glutDisplayFunc([] { exposed = true; });
    for (int k = 0; k < 1000 && !exposed; ++k) glutMainLoopEvent();
    glutSetWindow(previous);
    return window;
}

// Fills the well with a fixed pattern of settled cells and a piece.
void FillWell(int seed) {
    settledGrid.Clear();
    pieceGrid.Clear();
    for (int y = 0; y < WellHeight / 2 + seed; ++y)
        for (int x = 0; x < WellWidth; ++x)
            for (int z = 0; z < WellDepth; ++z)
                if ((x * 7 + y * 5 + z * 3 + seed) % 6 != 0) settledGrid.Set(x, y, z, SettledCell);
    pieceGrid.Set(1, 16, 2, 2);
    pieceGrid.Set(2, 16, 2, 2);
    pieceGrid.Set(2, 17, 2, 2);
}

// One frame of the current scene in a window of the given size, drawn as
// the saver's renderer draws into that window; the square in its middle.
std::vector<uint8_t> SquareOfFrame(int window, int width, int height, int texturesEnabled) {
    glutSetWindow(window);
    textureFileStorage.Release();
    settings.textureFile = new char[TextureFileCapacity]();
    std::strcpy(settings.textureFile, "no-such-picture.jpg");
    settings.texturesEnabled = texturesEnabled;
    SetupRendering();
    if (texturesEnabled) textureId = static_cast<int32_t>(SolidTexture(200, 120, 40));
    OnReshape(width, height);
    const int32_t nextSpin = viewState.nextSpinUpdate;
    const ViewState view = viewState;
    OnDisplay();
    viewState = view;  // the next window shows the same spin
    viewState.nextSpinUpdate = nextSpin;
    glFinish();
    const int side = width > height ? height : width;
    std::vector<uint8_t> square(size_t(side) * side * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels((width - side) / 2, (height - side) / 2, side, side, GL_RGB, GL_UNSIGNED_BYTE, square.data());
    if (textureId != 0) {
        const GLuint name = static_cast<GLuint>(textureId);
        glDeleteTextures(1, &name);
        textureId = 0;
    }
    return square;
}

TEST_F(SquareSurfaceTest, ASquareWindowShowsWhatTheSquareViewportShowed) {
    const int home = glutGetWindow();
    const int square = OpenWindow(WindowSide, WindowSide);
    const int wide = OpenWindow(WideWidth, WindowSide);
    messageTicker.Enqueue("the 3D Voxtra developers", 100);
    int frames = 0;
    for (int seed = 0; seed < 3; ++seed)
        for (int textures = 0; textures <= 1; ++textures)
            for (int orthographic = 0; orthographic <= 1; ++orthographic) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << " textures " << textures
                                                << " orthographic " << orthographic);
                FillWell(seed);
                viewState.orthographic = orthographic;
                viewState.spinAngleX = 17.0f * seed;
                viewState.spinAngleY = 31.0f * seed + 5.0f;
                const std::vector<uint8_t> own = SquareOfFrame(square, WindowSide, WindowSide, textures);
                const std::vector<uint8_t> middle = SquareOfFrame(wide, WideWidth, WindowSide, textures);
                ASSERT_EQ(own.size(), middle.size());
                // Window coordinates carry the viewport's offset through
                // float arithmetic, so shading may round one step apart and
                // a pixel or two on an edge fall the other way, as they
                // already did between screens of different widths.
                size_t lit = 0, offByOne = 0, edgePixels = 0;
                for (size_t i = 0; i < own.size(); i += 3) {
                    int worst = 0;
                    for (size_t c = i; c < i + 3; ++c) worst = std::max(worst, std::abs(own[c] - middle[c]));
                    lit += own[i] > 40 || own[i + 1] > 40 || own[i + 2] > 40;
                    offByOne += worst == 1;
                    edgePixels += worst > 1;
                }
                EXPECT_GT(lit, own.size() / 3 / 50);
                EXPECT_LE(edgePixels, 4u);
                EXPECT_LE(offByOne, own.size() / 3 / 50);
                ++frames;
            }
    EXPECT_EQ(frames, 12);
    glutDestroyWindow(square);
    glutDestroyWindow(wide);
    glutSetWindow(home);
}

}  // namespace
