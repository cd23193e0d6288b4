// The notice line over the scene: where its glyphs land, what the overlay
// leaves behind, and the ticker line in a whole frame.
#include <GL/glu.h>

#include <climits>
#include <vector>

#include "RenderTestSupport.h"
#include "render/TextOverlay.h"
#include "shell/ProcessObjects.h"
#include "shell/WindowHooks.h"

namespace {

using TextOverlayTest = RenderTest;

struct Box {
    int left = INT_MAX, bottom = INT_MAX, right = -1, top = -1;
    bool Empty() const { return right < 0; }
};

// The bounding box of pure white pixels in a frame (window coordinates, y up).
Box WhiteBox(const std::vector<uint8_t>& frame) {
    Box box;
    for (int y = 0; y < WindowSide; ++y)
        for (int x = 0; x < WindowSide; ++x) {
            const Rgb p = PixelAt(frame, x, y);
            if (p.r == 255 && p.g == 255 && p.b == 255) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
            }
        }
    return box;
}

// The overlay alone on a cleared window, read back before any swap.
std::vector<uint8_t> OverlayOnly(float x, float y, const char* text) {
    glViewport(0, 0, WindowSide, WindowSide);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawOverlayText(x, y, text, GLUT_BITMAP_HELVETICA_12);
    return ReadBackBuffer();
}

TEST_F(TextOverlayTest, TextSitsOnItsBaselineInTheTopDownSpace) {
    // Capitals have no descenders: the lowest lit row is the baseline, which
    // lies 600 - y above the window's bottom edge.
    struct Case {
        float x, y;
    };
    const Case cases[] = {{5, 595}, {300, 300}, {40, 20}};
    for (const Case& c : cases) {
        const Box box = WhiteBox(OverlayOnly(c.x, c.y, "HTE"));
        ASSERT_FALSE(box.Empty()) << c.x << ", " << c.y;
        EXPECT_NEAR(box.left, c.x, 1) << c.x << ", " << c.y;
        EXPECT_EQ(box.bottom, WindowSide - static_cast<int>(c.y)) << c.x << ", " << c.y;
        EXPECT_GT(box.top, box.bottom + 5);  // upright, rising from the baseline
        EXPECT_GT(box.right, box.left + 15);
    }
}

TEST_F(TextOverlayTest, PenStartsAtTheTruncatedPosition) {
    const auto atFive = OverlayOnly(5.0f, 300.0f, "Voxtra");
    EXPECT_TRUE(OverlayOnly(5.9f, 300.0f, "Voxtra") == atFive);
    const Box five = WhiteBox(atFive), six = WhiteBox(OverlayOnly(6.0f, 300.0f, "Voxtra"));
    EXPECT_EQ(six.left, five.left + 1);
    EXPECT_EQ(six.right, five.right + 1);
}

TEST_F(TextOverlayTest, LettersKeepTheirPixelSpacingOnALargerViewport) {
    // Glyph widths are pixels; on a viewport twice the overlay's 600 units
    // the pen must advance half as many units per glyph.
    const auto widthOf = [](int side) {
        glViewport(0, 0, side, side);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawOverlayText(10, 500, "IIII", GLUT_BITMAP_HELVETICA_12);
        const std::vector<uint8_t> frame = ReadBackBuffer();
        const Box box = WhiteBox(frame);
        return box.right - box.left;
    };
    const int atOverlaySize = widthOf(WindowSide);
    EXPECT_NEAR(widthOf(2 * WindowSide), atOverlaySize, 2);
    glViewport(0, 0, WindowSide, WindowSide);
}

TEST_F(TextOverlayTest, ExtraSpacingWidensEveryStep) {
    // Each glyph stands at the previous pen plus its width plus the spacing.
    const auto draw = [](float x, int spacing, const char* text) {
        glViewport(0, 0, WindowSide, WindowSide);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        BeginOverlay2D();
        DrawBitmapString(x, 300, spacing, GLUT_BITMAP_HELVETICA_12, text);
        EndOverlay2D();
        const std::vector<uint8_t> frame = ReadBackBuffer();
        return WhiteBox(frame);
    };
    const int step = glutBitmapWidth(GLUT_BITMAP_HELVETICA_12, 'I');
    const Box single = draw(100, 0, "I");
    for (int spacing : {0, 3, -2}) {
        const Box pair = draw(100, spacing, "II");
        EXPECT_EQ(pair.left, single.left) << spacing;
        EXPECT_EQ(pair.right, single.right + step + spacing) << spacing;
    }
    EXPECT_TRUE(draw(100, 3, "").Empty());
}

TEST_F(TextOverlayTest, OverlayLeavesTheMatricesAsFound) {
    for (const char* text : {"", "Voxtra"}) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1, 1, -1, 1, 1, 5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1, 2, 3);
        const Matrix projection = CurrentMatrix(GL_PROJECTION_MATRIX);
        const Matrix modelview = CurrentMatrix(GL_MODELVIEW_MATRIX);
        GLint projectionDepth = 0, modelviewDepth = 0;
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);

        DrawOverlayText(5, 595, text, GLUT_BITMAP_HELVETICA_12);

        EXPECT_TRUE(MatricesNear(CurrentMatrix(GL_PROJECTION_MATRIX), projection, 0.0f)) << text;
        EXPECT_TRUE(MatricesNear(CurrentMatrix(GL_MODELVIEW_MATRIX), modelview, 0.0f)) << text;
        GLint depth = 0, mode = 0;
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, projectionDepth);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, modelviewDepth);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        float colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[0], 10.0f);
        EXPECT_EQ(colour[2], 10.0f);
    }
}

TEST_F(TextOverlayTest, FrameShowsTheTickerLineNearTheBottomLeft) {
    PrepareScene(1);
    // Zero-second lines: each frame finds the front line's time up.
    messageTicker.Enqueue("", 0);
    messageTicker.Enqueue("THANK YOU", 0);
    messageTicker.Enqueue("", 0);

    EXPECT_TRUE(WhiteBox(DrawFrame()).Empty());  // the blank line
    EXPECT_EQ(messageTicker.Size(), 2u);         // one line taken per frame
    const Box line = WhiteBox(DrawFrame());
    ASSERT_FALSE(line.Empty());
    EXPECT_NEAR(line.left, 5, 1);
    EXPECT_EQ(line.bottom, 5);  // the baseline, 5 above the bottom edge
    EXPECT_LT(line.right, 80);
    EXPECT_TRUE(WhiteBox(DrawFrame()).Empty());
}

}  // namespace

// Ending the saver with drawing still queued, as a key can: the windows and
// contexts go before exit, while the OpenGL driver is whole. (Left to exit,
// GLUT would tear them down after Mesa 25's llvmpipe has lost its static
// objects, and the flush of the queued text would crash.)
TEST(SaverEndTest, EndsWithStatusZeroWithDrawingQueued) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            windowHooks.releaseWindows = [] { glutExit(); };
            DrawOverlayText(5, 595, "Voxtra", GLUT_BITMAP_HELVETICA_12);
            EndSaver();
        },
        ::testing::ExitedWithCode(0), "");
}
