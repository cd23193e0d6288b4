// The matrix helpers, projections, camera and viewport against the matrices
// that OpenGL and GLU build themselves.
#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "RenderTestSupport.h"
#include "render/Transforms.h"
#include "shell/ProcessObjects.h"

namespace {

// The matrix that results from running draw on the identity in GL_MODELVIEW.
Matrix Built(const std::function<void()>& draw) {
    // GL_MODELVIEW stays current while draw runs, so even Frustum and Ortho, when passed in,
    // multiply into this matrix and can be read back from it.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    draw();
    return CurrentMatrix(GL_MODELVIEW_MATRIX);
}

// A non-trivial starting matrix, so that the order of multiplication shows.
void Start() {
    // The scale differs by axis and the rotation axis is oblique, so a helper that multiplied on
    // the left would give a different matrix. It adds to the current matrix, so it has to run
    // first inside Built.
    glTranslatef(0.3f, -0.2f, 0.7f);
    glRotatef(17.0f, 0.2f, 1.0f, -0.4f);
    glScalef(1.5f, 0.5f, 2.0f);
}

using TransformsTest = RenderTest;

// The side is the shorter edge and the offset is half of what is left over. For 800 x 600 that is
// (800 - 600) / 2 = 100 in x; for 600 x 801 the odd remainder 201 halves to 100, and for 7 x 4 the
// remainder 3 halves to 1.
TEST_F(TransformsTest, ReshapeKeepsALargestCentredSquareViewport) {
    struct Case {
        int width, height;
        GLint expected[4];
    };
    const Case cases[] = {
        {800, 600, {100, 0, 600, 600}},
        {600, 801, {0, 100, 600, 600}},
        {600, 600, {0, 0, 600, 600}},
        {1920, 1080, {420, 0, 1080, 1080}},
        {7, 4, {1, 0, 4, 4}},
    };
    for (const Case& c : cases) {
        OnReshape(c.width, c.height);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(viewport[k], c.expected[k]) << c.width << " x " << c.height << ", element " << k;
    }
}

TEST_F(TransformsTest, ReshapeAlsoRebuildsTheProjection) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A leftover translation that the reshape has to discard; if it only multiplied onto the
    // current projection, the comparison would fail.
    glTranslatef(5.0f, 5.0f, 5.0f);
    OnReshape(800, 600);
    const Matrix rebuilt = CurrentMatrix(GL_PROJECTION_MATRIX);
    // The reshape leaves GL_MODELVIEW current, so the projection must be selected again before the
    // reference is built. That reference is the orthographic one, which relies on the fixture's
    // fresh ViewState having orthographic set.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.08, 1.08, -1.08, 1.08, 0.0, 6.48);
    EXPECT_TRUE(MatricesNear(rebuilt, CurrentMatrix(GL_PROJECTION_MATRIX)));
}

TEST_F(TransformsTest, SetupProjectionMatchesGlOrthoAndGlFrustum) {
    struct Case {
        int orthographic;
        std::function<void()> reference;
    };
    // The switch counts as on for any non-zero value tried here: 7 must give the same volume as 1,
    // and 0 gives the perspective frustum.
    const Case cases[] = {
        {1, [] { glOrtho(-1.08, 1.08, -1.08, 1.08, 0.0, 6.48); }},
        {7, [] { glOrtho(-1.08, 1.08, -1.08, 1.08, 0.0, 6.48); }},
        {0, [] { glFrustum(-0.6, 0.6, -0.6, 0.6, 0.54, 3.6); }},
    };
    for (const Case& c : cases) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        c.reference();
        const Matrix expected = CurrentMatrix(GL_PROJECTION_MATRIX);

        glMatrixMode(GL_PROJECTION);
        glTranslatef(3.0f, 1.0f, 2.0f);  // SetupProjection must start afresh
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // A recognisable modelview, to show that SetupProjection changes neither its contents nor,
        // once it returns, which matrix mode is current.
        glTranslatef(1.0f, 2.0f, 3.0f);
        const Matrix modelview = CurrentMatrix(GL_MODELVIEW_MATRIX);
        viewState.orthographic = c.orthographic;
        SetupProjection();

        EXPECT_TRUE(MatricesNear(CurrentMatrix(GL_PROJECTION_MATRIX), expected)) << c.orthographic;
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        EXPECT_TRUE(MatricesNear(CurrentMatrix(GL_MODELVIEW_MATRIX), modelview));
    }
}

TEST_F(TransformsTest, OrthographicVolumeReachesTheEdgesAndTheFarPlane) {
    viewState.orthographic = 1;
    SetupProjection();
    // OpenGL stores matrices by column, so p[0] and p[10] are the x and z scales and p[12] and
    // p[14] the translations. Here p[10] is -2 / 6.48, so z = -6.48 gives 2, and adding p[14] = -1
    // lands on 1. No divide is needed, as an orthographic projection keeps w at 1.
    const Matrix p = CurrentMatrix(GL_PROJECTION_MATRIX);
    // x = 1.08 maps to clip x = 1; eye-space z = -6.48 to clip z = 1.
    EXPECT_NEAR(p[0] * 1.08f + p[12], 1.0f, 1e-6f);
    EXPECT_NEAR(p[10] * -6.48f + p[14], 1.0f, 1e-6f);
    EXPECT_NEAR(p[14], -1.0f, 1e-6f);  // near plane 0 at the eye
}

TEST_F(TransformsTest, HelpersMultiplyOnTheRightLikeGl) {
    struct Case {
        const char* name;
        std::function<void()> ours, gl;
    };
    // Each pair must agree after the same starting matrix. RotateAboutAxis takes the first
    // non-zero of x, y and z and ignores its size and sign: (1, 1, 1) turns about x alone, and (0,
    // 0, -4) turns by +30 about z, where glRotatef would turn the other way. With no axis, or a
    // camera standing at its own centre, there is no direction to use and the matrix must stay as
    // it was, hence the empty references.
    const Case cases[] = {
        {"scale", [] { MultScale(2.0f, -3.0f, 0.1f); }, [] { glScalef(2.0f, -3.0f, 0.1f); }},
        {"translate", [] { MultTranslate(-2.0f, -10.0f, 3.5f); },
         [] { glTranslatef(-2.0f, -10.0f, 3.5f); }},
        {"rotate x", [] { MultRotateX(33.0f); }, [] { glRotatef(33.0f, 1, 0, 0); }},
        {"rotate y", [] { MultRotateY(-71.5f); }, [] { glRotatef(-71.5f, 0, 1, 0); }},
        {"rotate z", [] { MultRotateZ(400.0f); }, [] { glRotatef(400.0f, 0, 0, 1); }},
        {"rotate x by 90", [] { MultRotateX(90.0f); }, [] { glRotatef(90.0f, 1, 0, 0); }},
        {"large angle", [] { MultRotateY(3601.0f); }, [] { glRotatef(3601.0f, 0, 1, 0); }},
        {"axis x first", [] { RotateAboutAxis(30.0f, 1, 1, 1); }, [] { glRotatef(30.0f, 1, 0, 0); }},
        {"axis y before z", [] { RotateAboutAxis(30.0f, 0, 1, 1); }, [] { glRotatef(30.0f, 0, 1, 0); }},
        {"axis z", [] { RotateAboutAxis(30.0f, 0, 0, -4); }, [] { glRotatef(30.0f, 0, 0, 1); }},
        {"no axis", [] { RotateAboutAxis(30.0f, 0, 0, 0); }, [] {}},
        {"identity", [] { LoadIdentityMatrix(); }, [] { glLoadIdentity(); }},
        {"camera", [] { LookAt(1, 1, 1, 0, 0, 0, 0, 1, 0); }, [] { gluLookAt(1, 1, 1, 0, 0, 0, 0, 1, 0); }},
        {"camera off centre", [] { LookAt(0.5f, -2, 3, 0.2f, 0.1f, -0.4f, 0.3f, 0.9f, 0.1f); },
         [] { gluLookAt(0.5, -2, 3, 0.2, 0.1, -0.4, 0.3, 0.9, 0.1); }},
        {"camera, long up", [] { LookAt(4, 0, 0, 0, 0, 0, 0, 0, 5); }, [] { gluLookAt(4, 0, 0, 0, 0, 0, 0, 0, 5); }},
        {"camera at its centre", [] { LookAt(2, 3, 4, 2, 3, 4, 0, 1, 0); }, [] {}},
    };
    for (const Case& c : cases) {
        // LoadIdentityMatrix replaces the matrix rather than multiplying, so its case also shows
        // that the work of Start is wiped out.
        const Matrix ours = Built([&] { Start(); c.ours(); });
        const Matrix gl = Built([&] { Start(); c.gl(); });
        EXPECT_TRUE(MatricesNear(ours, gl)) << c.name;
    }
}

TEST_F(TransformsTest, CameraFromTheDiagonalHasTheExpectedAxes) {
    const Matrix m = Built([] { LookAt(1, 1, 1, 0, 0, 0, 0, 1, 0); });
    // The camera's axes worked out by hand: right is (1, 0, -1) / sqrt 2, up is (-1, 2, -1) / sqrt
    // 6, and backward, from centre to eye, is (1, 1, 1) / sqrt 3.
    const float r3 = 1.0f / std::sqrt(3.0f), r2 = 1.0f / std::sqrt(2.0f), r6 = 1.0f / std::sqrt(6.0f);
    // Despite the name, each group of four is a column in memory; an axis is read at every fourth
    // element, so right is at 0, 4 and 8.
    const Matrix rows = {r2, -r6, r3, 0, 0, 2 * r6, r3, 0, -r2, -r6, r3, 0, 0, 0, 0, 1};
    // The fourth column is the rotation applied to (-1, -1, -1). The right and up sums cancel to
    // 0, and the backward one gives -3 / sqrt 3 = -1.732, the eye's distance from the origin.
    Matrix expected = rows;
    // Followed by a translation by (-1, -1, -1).
    for (int row = 0; row < 3; ++row) expected[12 + row] = -(rows[row] + rows[4 + row] + rows[8 + row]);
    EXPECT_TRUE(MatricesNear(m, expected));
}

TEST_F(TransformsTest, EmptyOrNotANumberRangeReportsOnceAndLeavesTheMatrix) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // NaN compares unequal to everything, itself included, so a plain test for equal bounds would
    // let it through; it needs cases of its own. The all-empty frustum fails on three ranges at
    // once yet must still report a single time.
    const Case cases[] = {
        {"frustum near = far", [] { Frustum(-0.6f, 0.6f, -0.6f, 0.6f, 1, 1); }},
        {"frustum left = right", [] { Frustum(0.6f, 0.6f, -0.6f, 0.6f, 1, 2); }},
        {"frustum bottom = top", [] { Frustum(-0.6f, 0.6f, 0, 0, 1, 2); }},
        {"frustum all empty", [] { Frustum(0, 0, 0, 0, 0, 0); }},
        {"frustum NaN far", [nan] { Frustum(-0.6f, 0.6f, -0.6f, 0.6f, 1, nan); }},
        {"frustum NaN left", [nan] { Frustum(nan, 0.6f, -0.6f, 0.6f, 1, 2); }},
        {"ortho left = right", [] { Ortho(1, 1, -1, 1, 0, 6); }},
        {"ortho near = far", [] { Ortho(-1, 1, -1, 1, 2, 2); }},
        {"ortho bottom = top", [] { Ortho(-1, 1, 3, 3, 0, 6); }},
        {"ortho NaN top", [nan] { Ortho(-1, 1, -1, nan, 0, 6); }},
    };
    for (const Case& c : cases) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A matrix other than the identity, so that a helper which reset the projection before
        // rejecting its range would be noticed.
        glTranslatef(0.25f, 0.5f, 0.75f);
        const Matrix before = CurrentMatrix(GL_PROJECTION_MATRIX);
        ::testing::internal::CaptureStdout();
        c.call();
        // The whole captured output is compared, so a second report or a trailing newline would
        // fail too.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Projection error! Invalid Parameters") << c.name;
        // Zero tolerance: a rejected call must not touch the matrix at all, not even by
        // multiplying in something close to the identity.
        EXPECT_TRUE(MatricesNear(CurrentMatrix(GL_PROJECTION_MATRIX), before, 0.0f)) << c.name;
    }
}

TEST_F(TransformsTest, ValidRangesPrintNothingAndMatchGl) {
    struct Case {
        const char* name;
        std::function<void()> ours, gl;
    };
    // Only equal or NaN bounds are refused. Bounds in reverse order, such as left 2 with right -1
    // or near 4 with far -2, are valid and mirror the axis as OpenGL does.
    const Case cases[] = {
        {"frustum", [] { Frustum(-0.6f, 0.6f, -0.6f, 0.6f, 0.54f, 3.6f); },
         [] { glFrustum(-0.6, 0.6, -0.6, 0.6, 0.54f, 3.6); }},
        {"frustum off centre", [] { Frustum(-1, 3, 2, -0.5f, 0.25f, 9); },
         [] { glFrustum(-1, 3, 2, -0.5, 0.25, 9); }},
        {"ortho", [] { Ortho(-1.08f, 1.08f, -1.08f, 1.08f, 0, 6.48f); },
         [] { glOrtho(-1.08f, 1.08f, -1.08f, 1.08f, 0, 6.48f); }},
        {"ortho off centre, reversed", [] { Ortho(2, -1, -3, 0.5f, 4, -2); },
         [] { glOrtho(2, -1, -3, 0.5, 4, -2); }},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        const Matrix ours = Built([&] { Start(); c.ours(); });
        // The capture is collected before the OpenGL reference is built, so it covers our helper
        // alone, and it must end before the next case can start another.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.name;
        const Matrix gl = Built([&] { Start(); c.gl(); });
        EXPECT_TRUE(MatricesNear(ours, gl, 1e-4f)) << c.name;
    }
}

}  // namespace
