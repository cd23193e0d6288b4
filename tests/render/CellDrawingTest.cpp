// One cell at a time: the colour table, what a cell leaves behind, and the
// geometry of the textured cube as OpenGL receives it.
#include <cmath>
#include <vector>

#include "RenderTestSupport.h"
#include "render/CellDrawing.h"
#include "shell/ProcessObjects.h"

namespace {

using CellDrawingTest = RenderTest;

std::array<float, 3> CurrentColour() {
    float c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    return {c[0], c[1], c[2]};
}

TEST_F(CellDrawingTest, EachValueHasItsColour) {
    struct Case {
        int value;
        std::array<float, 3> colour;
    };
    const Case cases[] = {
        {1, {0, 0, 1}}, {2, {0, 1, 0}}, {3, {0, 1, 1}}, {4, {1, 0, 0}},   {5, {1, 0, 1}},
        {6, {1, 1, 0}}, {7, {1, 1, 1}}, {8, {0.5f, 0.5f, 0.5f}},           {0, {1, 1, 1}},
        {9, {1, 1, 1}}, {-1, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        glColor3f(0.25f, 0.25f, 0.25f);
        SetCellColor(c.value);
        EXPECT_EQ(CurrentColour(), c.colour) << "value " << c.value;
    }
}

TEST_F(CellDrawingTest, ACellLeavesTheMatrixAndTexturingAsFound) {
    const GLuint picture = SolidTexture(0, 0, 255);
    struct Case {
        int wireframe, texturesEnabled, value;
        bool withPicture;
        std::array<float, 3> colourAfter;  // white after a textured cube
    };
    const Case cases[] = {
        {0, 1, SettledCell, true, {1, 1, 1}},
        {1, 1, SettledCell, true, {0.5f, 0.5f, 0.5f}},
        {0, 0, SettledCell, true, {0.5f, 0.5f, 0.5f}},
        {0, 1, SettledCell, false, {0.5f, 0.5f, 0.5f}},
        {0, 1, 3, true, {0, 1, 1}},
        {1, 0, 7, false, {1, 1, 1}},
        {0, 0, 4, false, {1, 0, 0}},
    };
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(20.0f, 1.0f, 2.0f, 3.0f);
    glScalef(0.1f, 0.1f, 0.1f);
    const Matrix before = CurrentMatrix(GL_MODELVIEW_MATRIX);
    GLint depthBefore = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    for (const Case& c : cases) {
        viewState.wireframe = c.wireframe;
        settings.texturesEnabled = c.texturesEnabled;
        textureId = c.withPicture ? static_cast<int32_t>(picture) : 0;
        DrawCell(3, -2, 5, c.value);
        const auto label = ::testing::Message() << "wireframe " << c.wireframe << ", textures "
                                                << c.texturesEnabled << ", value " << c.value
                                                << ", picture " << c.withPicture;
        EXPECT_TRUE(MatricesNear(CurrentMatrix(GL_MODELVIEW_MATRIX), before, 0.0f)) << label;
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, depthBefore) << label;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << label;
        EXPECT_EQ(CurrentColour(), c.colourAfter) << label;
    }
}

// A vertex as OpenGL's feedback mode reports it: window position and
// texture coordinates.
struct FedVertex {
    float x, y, z, s, t;
};

std::vector<std::vector<FedVertex>> FeedPolygons(void (*draw)()) {
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<std::vector<FedVertex>> polygons;
    // Each vertex: x, y, z, four colour and four texture components.
    for (GLint k = 0; k < used;) {
        EXPECT_EQ(buffer[k], GL_POLYGON_TOKEN);
        const int count = static_cast<int>(buffer[k + 1]);
        k += 2;
        std::vector<FedVertex> polygon;
        for (int v = 0; v < count; ++v, k += 11) {
            const float* p = &buffer[k];
            polygon.push_back({p[0], p[1], p[2], p[7] / p[10], p[8] / p[10]});
        }
        polygons.push_back(polygon);
    }
    return polygons;
}

TEST_F(CellDrawingTest, TexturedCubeFacesWindOutwardAndMapTheWholePicture) {
    glViewport(0, 0, WindowSide, WindowSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(30.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(40.0f, 0.0f, 1.0f, 0.0f);
    glDisable(GL_CULL_FACE);

    // OpenGL may hand the quads back split into triangles; either way every
    // polygon must wind counter-clockwise seen from outside the cube. The
    // window transform here keeps orientation, so its normal (Newell's
    // method, in window x, y and depth) points away from the cube's centre.
    const auto polygons = FeedPolygons(DrawTexturedCube);
    ASSERT_GE(polygons.size(), 6u);
    const float centre[3] = {WindowSide / 2.0f, WindowSide / 2.0f, 0.5f};
    bool cornerSeen[2][2] = {};
    for (size_t k = 0; k < polygons.size(); ++k) {
        const auto& polygon = polygons[k];
        float normal[3] = {}, middle[3] = {};
        for (size_t v = 0; v < polygon.size(); ++v) {
            const FedVertex& a = polygon[v];
            const FedVertex& b = polygon[(v + 1) % polygon.size()];
            normal[0] += (a.y - b.y) * (a.z + b.z);
            normal[1] += (a.z - b.z) * (a.x + b.x);
            normal[2] += (a.x - b.x) * (a.y + b.y);
            middle[0] += a.x / polygon.size();
            middle[1] += a.y / polygon.size();
            middle[2] += a.z / polygon.size();
            // Corners of the picture only: each face maps its whole area once.
            const bool sCorner = a.s == 0.0f || a.s == 1.0f, tCorner = a.t == 0.0f || a.t == 1.0f;
            EXPECT_TRUE(sCorner && tCorner) << "polygon " << k << ": (" << a.s << ", " << a.t << ")";
            if (sCorner && tCorner) cornerSeen[static_cast<int>(a.s)][static_cast<int>(a.t)] = true;
        }
        float outward = 0.0f;
        for (int i = 0; i < 3; ++i) outward += normal[i] * (middle[i] - centre[i]);
        EXPECT_GT(outward, 0.0f) << "polygon " << k;
    }
    EXPECT_TRUE(cornerSeen[0][0] && cornerSeen[0][1] && cornerSeen[1][0] && cornerSeen[1][1]);
}

}  // namespace
