// Whole frames through the display callback: the spin, the frame's
// transforms, the composed scene and the picture that lands in the window.
#include <GL/glu.h>

#include <climits>
#include <cmath>

#include "RenderTestSupport.h"
#include "render/FrameRenderer.h"
#include "shell/ProcessObjects.h"

namespace {

class FrameRendererTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        StillScene();
    }
    static void StillScene() { settings.spinAboutX = settings.spinAboutY = settings.spinAboutZ = 0; }
};

struct Angles {
    float x, y, z;
};

Angles SpinAngles() { return {viewState.spinAngleX, viewState.spinAngleY, viewState.spinAngleZ}; }

TEST_F(FrameRendererTest, SpinStepsOnItsOwnDeadline) {
    struct Case {
        const char* name;
        int32_t period, onX, onY, onZ;
        int32_t deadline, now;
        Angles step;           // added by the frame
        int32_t nextDeadline;  // afterwards
    };
    const Case cases[] = {
        {"due", 25, 1, 1, 1, 1000, 1000, {1, 1, 1}, 1025},
        {"late", 25, 1, 1, 1, 1000, 1370, {1, 1, 1}, 1395},
        {"not yet due", 25, 1, 1, 1, 1000, 999, {0, 0, 0}, 1000},
        {"y switched off", 25, 1, 0, 2, 1000, 1000, {1, 0, 1}, 1025},
        {"longer period, smaller step", 50, 1, 1, 1, 1000, 1000, {0.5f, 0.5f, 0.5f}, 1050},
        {"odd period", 30, 0, 1, 0, 0, 0, {0, 25.0f / 30.0f, 0}, 30},
        {"negative period reverses", -25, 1, 1, 1, 1000, 1000, {-1, -1, -1}, 975},
        {"zero period", 0, 1, 1, 1, 1000, 1000, {1, 1, 1}, 1000},
        {"due across the clock's wrap", 25, 1, 1, 1, INT32_MAX - 5, INT32_MIN + 10, {1, 1, 1},
         INT32_MIN + 35},
        {"not due before the wrap", 25, 1, 1, 1, INT32_MIN + 5, INT32_MAX - 10, {0, 0, 0},
         INT32_MIN + 5},
        {"next deadline wraps", 25, 1, 1, 1, INT32_MAX - 10, INT32_MAX - 10, {1, 1, 1},
         INT32_MIN + 14},
    };
    PrepareScene(0);
    for (const Case& c : cases) {
        settings.spinPeriodMs = c.period;
        settings.spinAboutX = c.onX;
        settings.spinAboutY = c.onY;
        settings.spinAboutZ = c.onZ;
        viewState.spinAngleX = 10.0f;
        viewState.spinAngleY = 20.0f;
        viewState.spinAngleZ = 30.0f;
        viewState.nextSpinUpdate = c.deadline;
        FakeClocks::processMs = c.now;
        OnDisplay();
        const Angles a = SpinAngles();
        EXPECT_FLOAT_EQ(a.x, 10.0f + c.step.x) << c.name;
        EXPECT_FLOAT_EQ(a.y, 20.0f + c.step.y) << c.name;
        EXPECT_FLOAT_EQ(a.z, 30.0f + c.step.z) << c.name;
        EXPECT_EQ(viewState.nextSpinUpdate, c.nextDeadline) << c.name;
    }
}

TEST_F(FrameRendererTest, AtMostOneSpinStepPerFrameAndNoneMadeUp) {
    PrepareScene(0);
    settings.spinAboutX = 1;
    settings.spinPeriodMs = 25;
    viewState.nextSpinUpdate = 1000;
    struct Frame {
        int32_t now;
        float angleAfter;
    };
    // Two frames within one period change nothing; a frame after a long gap
    // takes a single step.
    const Frame frames[] = {{1000, 1}, {1010, 1}, {1024, 1}, {1025, 2}, {1125, 3}, {1225, 4}, {1249, 4}};
    for (const Frame& f : frames) {
        FakeClocks::processMs = f.now;
        OnDisplay();
        EXPECT_FLOAT_EQ(viewState.spinAngleX, f.angleAfter) << "frame at " << f.now;
    }
}

TEST_F(FrameRendererTest, FrameLeavesTheSceneTransformAndTheComposedScene) {
    PrepareScene(0);
    viewState.spinAngleX = 15.0f;
    viewState.spinAngleY = -40.0f;
    viewState.spinAngleZ = 370.0f;
    viewState.nextSpinUpdate = FakeClocks::processMs + 1;  // no step in this frame
    settledGrid.Set(0, 0, 0, SettledCell);
    settledGrid.Set(1, 0, 0, SettledCell);
    pieceGrid.Set(1, 0, 0, 5);  // the piece wins where both hold a cell
    pieceGrid.Set(1, 1, 0, 5);
    sceneGrid.Set(3, 19, 5, 4);  // left over from the last frame
    gridStatus = StatusCollision;

    OnDisplay();

    const Matrix scene = CurrentMatrix(GL_MODELVIEW_MATRIX);
    glLoadIdentity();
    gluLookAt(1, 1, 1, 0, 0, 0, 0, 1, 0);
    glRotatef(15.0f, 1, 0, 0);
    glRotatef(-40.0f, 0, 1, 0);
    glRotatef(370.0f, 0, 0, 1);
    glScalef(0.1f, 0.1f, 0.1f);
    glTranslatef(-2.0f, -10.0f, -3.0f);
    glTranslatef(0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(MatricesNear(scene, CurrentMatrix(GL_MODELVIEW_MATRIX)));

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(gridStatus, StatusClear);
    EXPECT_EQ(sceneGrid.Get(0, 0, 0), SettledCell);
    EXPECT_EQ(sceneGrid.Get(1, 0, 0), 5);
    EXPECT_EQ(sceneGrid.Get(1, 1, 0), 5);
    EXPECT_EQ(sceneGrid.Get(3, 19, 5), EmptyCell);
    int filled = 0;
    for (int32_t v : sceneGrid.cells) filled += v != 0;
    EXPECT_EQ(filled, 3);
}

TEST_F(FrameRendererTest, EveryFrameRebuildsTheProjectionFromTheViewSwitch) {
    PrepareScene(0);
    for (int orthographic : {0, 1, 0}) {
        viewState.orthographic = orthographic;
        OnDisplay();
        const Matrix used = CurrentMatrix(GL_PROJECTION_MATRIX);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (orthographic)
            glOrtho(-1.08, 1.08, -1.08, 1.08, 0.0, 6.48);
        else
            glFrustum(-0.6, 0.6, -0.6, 0.6, 0.54, 3.6);
        EXPECT_TRUE(MatricesNear(used, CurrentMatrix(GL_PROJECTION_MATRIX))) << orthographic;
        glMatrixMode(GL_MODELVIEW);
    }
}

// ---- The picture -----------------------------------------------------------

bool IsBlack(Rgb p) { return p.r == 0 && p.g == 0 && p.b == 0; }
bool IsGrey(Rgb p) { return p.r > 20 && std::abs(p.r - p.g) <= 2 && std::abs(p.g - p.b) <= 2; }
int Brightness(Rgb p) { return p.r + p.g + p.b; }

// The lit colour of a face shows the table colour's hue: its lit channels
// are bright and alike, the others dark.
::testing::AssertionResult HasHue(Rgb p, std::array<int, 3> hue) {
    const int channels[3] = {p.r, p.g, p.b};
    int lowestLit = 255, highestLit = 0, highestDark = 0;
    for (int k = 0; k < 3; ++k) {
        if (hue[k]) {
            lowestLit = std::min(lowestLit, channels[k]);
            highestLit = std::max(highestLit, channels[k]);
        } else {
            highestDark = std::max(highestDark, channels[k]);
        }
    }
    if (lowestLit > 60 && highestLit - lowestLit <= 4 && highestDark * 3 < lowestLit)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ")";
}

// A point on a cell's top face, in window pixels, under the frame's scene
// transform (which OnDisplay leaves in place). Seen from (1, 1, 1), the grid
// line rising from the cell's front corner crosses the face along its
// diagonal from front to back, so the point lies on the other diagonal.
Rgb TopOfCell(const std::vector<uint8_t>& frame, int x, int y, int z) {
    int wx, wy;
    Project(x + 0.25f, y + 0.5f, z - 0.25f, wx, wy);
    return PixelAt(frame, wx, wy);
}

// The brightest pixel around a point of the lattice of cell boundaries
// (lattice coordinates): lines are one pixel wide.
Rgb NearLattice(const std::vector<uint8_t>& frame, float x, float y, float z) {
    int wx, wy;
    Project(x - 0.5f, y - 0.5f, z - 0.5f, wx, wy);
    Rgb brightest{0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const Rgb p = PixelAt(frame, wx + dx, wy + dy);
            if (Brightness(p) > Brightness(brightest)) brightest = p;
        }
    return brightest;
}

// Points on each family of grid lines, at both ends of each loop. Seen from
// (1, 1, 1) many lattice points share a pixel; at these no other line lies
// on the line of sight, so each shows whether its own line was drawn.
const float LatticeProbes[][3] = {
    {2.5f, 0, 6}, {0.5f, 20, 0},  // along x, at the first and last y and z
    {4, 0.5f, 0}, {0, 19.5f, 0},  // along y, at the first and last x and z
    {4, 0, 2.5f}, {0, 20, 0.5f},  // along z, at the first and last x and y
};

::testing::AssertionResult LatticeIs(const std::vector<uint8_t>& frame, bool (*expected)(Rgb)) {
    for (const auto& probe : LatticeProbes) {
        const Rgb p = NearLattice(frame, probe[0], probe[1], probe[2]);
        if (!expected(p))
            return ::testing::AssertionFailure() << "at (" << probe[0] << ", " << probe[1] << ", "
                                                 << probe[2] << "): (" << p.r << ", " << p.g << ", "
                                                 << p.b << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(FrameRendererTest, EachCellShowsItsColourOnTheLitScene) {
    PrepareScene(0);
    // One row along the front of the well, every value once, a layer above
    // the floor so that the lattice's bottom edges stay clear of it.
    struct Placed {
        int x, z, value;
        std::array<int, 3> hue;
    };
    const Placed row[] = {
        {3, 0, 1, {0, 0, 1}}, {3, 1, 2, {0, 1, 0}}, {3, 2, 3, {0, 1, 1}}, {3, 3, 4, {1, 0, 0}},
        {3, 4, 5, {1, 0, 1}}, {3, 5, 6, {1, 1, 0}}, {2, 5, 7, {1, 1, 1}}, {1, 5, 8, {1, 1, 1}},
    };
    for (const Placed& p : row) (p.value == SettledCell ? settledGrid : pieceGrid).Set(p.x, 1, p.z, p.value);

    const auto frame = DrawFrame();
    for (const Placed& p : row) EXPECT_TRUE(HasHue(TopOfCell(frame, p.x, 1, p.z), p.hue)) << "value " << p.value;
    // Settled grey is half as bright as the white of value 7.
    const int white = Brightness(TopOfCell(frame, 2, 1, 5));
    const int grey = Brightness(TopOfCell(frame, 1, 1, 5));
    EXPECT_NEAR(grey * 2, white, white / 8);

    // Around the well the background is black, and the lattice is grey.
    for (auto corner : {std::make_pair(1, 1), std::make_pair(598, 598), std::make_pair(1, 598),
                        std::make_pair(598, 300), std::make_pair(300, 598)})
        EXPECT_TRUE(IsBlack(PixelAt(frame, corner.first, corner.second))) << corner.first << ", " << corner.second;
    EXPECT_TRUE(LatticeIs(frame, IsGrey));
}

TEST_F(FrameRendererTest, LatticeKeepsItsGreyWhateverCubeWasDrawnLast) {
    // Lines carry no normal of their own: whatever the last cube left behind
    // must not darken them to the ambient level.
    PrepareScene(0);
    for (GLfloat nz : {1.0f, -1.0f}) {
        glNormal3f(0.0f, 0.0f, nz);
        const auto frame = DrawFrame();
        EXPECT_TRUE(LatticeIs(frame, [](Rgb p) { return IsGrey(p) && p.r >= 120 && p.r <= 136; })) << nz;
    }
}

TEST_F(FrameRendererTest, GridLinesSwitchOffWithoutChangingTheCells) {
    PrepareScene(0);
    pieceGrid.Set(3, 0, 5, 4);
    const auto withLines = DrawFrame();
    viewState.showGridLines = 0;
    const auto withoutLines = DrawFrame();

    EXPECT_TRUE(LatticeIs(withLines, IsGrey));
    EXPECT_TRUE(LatticeIs(withoutLines, IsBlack));
    int lit = 0;
    for (size_t k = 0; k < withoutLines.size(); k += 3) {
        const Rgb p{withoutLines[k], withoutLines[k + 1], withoutLines[k + 2]};
        if (!IsBlack(p)) {
            ++lit;
            EXPECT_TRUE(p.r > p.g && p.r > p.b) << "pixel " << k / 3;
        }
    }
    EXPECT_GT(lit, 200);  // the red cube, and nothing else
    EXPECT_TRUE(HasHue(TopOfCell(withoutLines, 3, 0, 5), {1, 0, 0}));
    EXPECT_EQ(Brightness(TopOfCell(withoutLines, 3, 0, 5)), Brightness(TopOfCell(withLines, 3, 0, 5)));
}

TEST_F(FrameRendererTest, SettledCellsWearThePicture) {
    PrepareScene(1);
    textureId = static_cast<int32_t>(SolidTexture(255, 128, 0));
    settledGrid.Set(3, 0, 5, SettledCell);
    pieceGrid.Set(3, 0, 3, 3);
    const auto frame = DrawFrame();
    // The picture's orange, modulated by the lit white: red twice green, no blue.
    const Rgb top = TopOfCell(frame, 3, 0, 5);
    EXPECT_GT(top.r, 60);
    EXPECT_NEAR(top.g * 2, top.r, 4);
    EXPECT_EQ(top.b, 0);
    // A piece's cell stays a plain cube in its own colour.
    EXPECT_TRUE(HasHue(TopOfCell(frame, 3, 0, 3), {0, 1, 1}));
    // The faces seen from the camera wear it too.
    int wx, wy;
    Project(3.5f, 0.0f, 5.0f, wx, wy);
    EXPECT_EQ(PixelAt(frame, wx - 1, wy).b, 0);
    Project(3.0f, 0.0f, 5.5f, wx, wy);
    EXPECT_EQ(PixelAt(frame, wx + 1, wy).b, 0);
}

TEST_F(FrameRendererTest, WithoutADecodedPictureSettledCellsStayGrey) {
    settledGrid.Set(3, 0, 5, SettledCell);
    settledGrid.Set(0, 0, 0, SettledCell);
    pieceGrid.Set(2, 3, 1, 6);
    PrepareScene(1);
    ASSERT_EQ(textureId, 0);  // the picture file does not exist
    const auto textured = DrawFrame();
    settings.texturesEnabled = 0;
    const auto untextured = DrawFrame();
    EXPECT_TRUE(IsGrey(TopOfCell(textured, 3, 0, 5)));
    EXPECT_TRUE(textured == untextured);
}

TEST_F(FrameRendererTest, WireframeDrawsOnlyTheCubesEdges) {
    PrepareScene(1);
    textureId = static_cast<int32_t>(SolidTexture(255, 128, 0));
    viewState.showGridLines = 0;
    settledGrid.Set(3, 0, 5, SettledCell);
    pieceGrid.Set(3, 0, 2, 2);
    const auto solid = DrawFrame();
    viewState.wireframe = 1;
    const auto wire = DrawFrame();

    int solidLit = 0, wireLit = 0, wireGreen = 0, wireGrey = 0;
    for (size_t k = 0; k < wire.size(); k += 3) {
        const Rgb s{solid[k], solid[k + 1], solid[k + 2]};
        const Rgb w{wire[k], wire[k + 1], wire[k + 2]};
        solidLit += !IsBlack(s);
        wireLit += !IsBlack(w);
        wireGreen += w.g > 0 && w.r == 0 && w.b == 0;
        wireGrey += IsGrey(w);
    }
    EXPECT_GT(wireGreen, 50);  // the piece's edges in its colour
    EXPECT_GT(wireGrey, 50);   // the settled cell's edges grey, not textured
    EXPECT_LT(wireLit * 3, solidLit);
    // Inside a face, off the hidden edges, the background shows through.
    int wx, wy;
    Project(3.25f, 0.5f, 5.0f, wx, wy);
    EXPECT_TRUE(IsBlack(PixelAt(wire, wx, wy)));
    Project(3.25f, 0.5f, 2.0f, wx, wy);
    EXPECT_TRUE(IsBlack(PixelAt(wire, wx, wy)));
}

TEST_F(FrameRendererTest, PerspectiveShowsTheSameScene) {
    PrepareScene(0);
    pieceGrid.Set(3, 0, 5, 1);
    viewState.orthographic = 0;
    const auto frame = DrawFrame();
    EXPECT_TRUE(HasHue(TopOfCell(frame, 3, 0, 5), {0, 0, 1}));
    EXPECT_TRUE(LatticeIs(frame, IsGrey));
    EXPECT_TRUE(IsBlack(PixelAt(frame, 1, 300)));
}

}  // namespace
