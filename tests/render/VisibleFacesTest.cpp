// Cube faces that touch a filled cell are left out. Whole frames of wells of
// every kind, drawn with every face and with the visible faces only, must be
// the same pixel for pixel.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "render/CellDrawing.h"
#include "shell/ProcessObjects.h"

namespace {

using VisibleFacesTest = RenderTest;

// A picture with detail everywhere, so that a face drawn with other texture
// coordinates or left out would show: a 64 x 64 pattern of stripes and ramps.
GLuint PatternTexture() {
    constexpr int Side = 64;
    std::vector<uint8_t> texels(Side * Side * 3);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            uint8_t* t = &texels[3 * (y * Side + x)];
            t[0] = static_cast<uint8_t>(4 * x);
            t[1] = static_cast<uint8_t>(4 * y);
            t[2] = ((x / 8 + y / 8) % 2) ? 255 : 40;
        }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, Side, Side, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

enum class Well {
    Full,           // every cell settled
    Typical,        // half full with holes, a piece above
    PieceOnBlocks,  // a piece resting on and beside settled cells
    PieceAlone,     // a piece in an empty well
    Random30,       // settled cells and piece cells scattered at random
    Random70,
};
const Well Wells[] = {Well::Full, Well::Typical, Well::PieceOnBlocks, Well::PieceAlone,
                      Well::Random30, Well::Random70};
const char* const WellNames[] = {"full", "typical", "piece on blocks", "piece alone", "random 30%",
                                 "random 70%"};

void FillWell(Well well) {
    settledGrid.Clear();
    pieceGrid.Clear();
    switch (well) {
        case Well::Full:
            for (int32_t& cell : settledGrid.cells) cell = SettledCell;
            break;
        case Well::Typical:
            for (int y = 0; y < WellHeight / 2; ++y)
                for (int x = 0; x < WellWidth; ++x)
                    for (int z = 0; z < WellDepth; ++z)
                        if ((x * 7 + y * 5 + z * 3) % 6 != 0) settledGrid.Set(x, y, z, SettledCell);
            pieceGrid.Set(1, 16, 2, 2);
            pieceGrid.Set(2, 16, 2, 2);
            pieceGrid.Set(2, 17, 2, 2);
            pieceGrid.Set(2, 16, 3, 2);
            break;
        case Well::PieceOnBlocks:
            for (int x = 0; x < WellWidth; ++x)
                for (int z = 0; z < WellDepth; ++z)
                    if (x + z < 6) settledGrid.Set(x, 0, z, SettledCell);
            settledGrid.Set(0, 1, 0, SettledCell);
            settledGrid.Set(3, 1, 5, SettledCell);
            // A Tee lying on the first layer, touching a settled cell beside it.
            pieceGrid.Set(0, 1, 1, 3);
            pieceGrid.Set(1, 1, 1, 3);
            pieceGrid.Set(2, 1, 1, 3);
            pieceGrid.Set(1, 1, 0, 3);
            // A piece cell over a settled one: the piece's colour wins there.
            pieceGrid.Set(0, 1, 0, 6);
            break;
        case Well::PieceAlone:
            pieceGrid.Set(1, 18, 2, 1);
            pieceGrid.Set(2, 18, 2, 1);
            pieceGrid.Set(1, 18, 3, 1);
            pieceGrid.Set(2, 18, 3, 1);
            break;
        case Well::Random30:
        case Well::Random70: {
            const int percent = well == Well::Random30 ? 30 : 70;
            std::srand(percent);
            for (size_t k = 0; k < settledGrid.cells.size(); ++k) {
                if (std::rand() % 100 < percent) settledGrid.cells[k] = SettledCell;
                if (std::rand() % 100 < 10) pieceGrid.cells[k] = 1 + std::rand() % 7;
            }
            break;
        }
    }
}

struct View {
    const char* name;
    int orthographic;
    float x, y, z;  // spin angles
};
const View Views[] = {
    {"orthographic, at rest", 1, 0, 0, 0},
    {"orthographic, turned", 1, 37, 212, 71},
    {"perspective, at rest", 0, 0, 0, 0},
    {"perspective, turned", 0, 143, 29, 318},
    {"perspective, from below", 0, 180, 45, 10},
};

// One frame in the given view, every face or visible faces only.
std::vector<uint8_t> Frame(const View& view, int gridLines, bool everyFace) {
    viewState.orthographic = view.orthographic;
    viewState.showGridLines = gridLines;
    viewState.spinAngleX = view.x;
    viewState.spinAngleY = view.y;
    viewState.spinAngleZ = view.z;
    viewState.nextSpinUpdate = FakeClocks::processMs + (1 << 20);  // no spin step
    SetDrawEveryFace(everyFace);
    std::vector<uint8_t> frame = DrawFrame();
    SetDrawEveryFace(false);
    return frame;
}

bool PixelsEqual(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t k) {
    return a[k] == b[k] && a[k + 1] == b[k + 1] && a[k + 2] == b[k + 2];
}

// The pixels where a face inside the blocks would win the depth test against
// the frame just drawn, ties included: the faces that touch a filled cell,
// drawn over the frame in the same geometry, unlit and untextured.
std::vector<bool> WhereInnerFacesWin() {
    const std::vector<uint8_t> before = ReadBackBuffer();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDepthFunc(GL_LEQUAL);
    glColor3f(1.0f, 0.0f, 1.0f);
    for (int x = 0; x < WellWidth; ++x)
        for (int y = 0; y < WellHeight; ++y)
            for (int z = 0; z < WellDepth; ++z) {
                const int32_t value = sceneGrid.Get(x, y, z);
                if (value == EmptyCell) continue;
                const unsigned inner = AllCubeFaces & ~VisibleFaces(x, y, z);
                glPushMatrix();
                glTranslatef(float(x), float(y), float(z));
                if (settings.texturesEnabled && value == SettledCell && textureId != 0)
                    DrawTexturedCubeFaces(inner);
                else
                    DrawSolidCubeFaces(inner);
                glPopMatrix();
            }
    glPopAttrib();
    const std::vector<uint8_t> after = ReadBackBuffer();
    std::vector<bool> wins(before.size() / 3);
    for (size_t k = 0; k < before.size(); k += 3) wins[k / 3] = !PixelsEqual(before, after, k);
    return wins;
}

// Equal, but for pixels where the every-face frame may show a face inside
// the blocks (none, or those of WhereInnerFacesWin).
::testing::AssertionResult SamePixels(const std::vector<uint8_t>& expected,
                                      const std::vector<uint8_t>& actual,
                                      const std::vector<bool>& innerFaceWins = {}) {
    int differing = 0, firstX = -1, firstY = -1;
    for (size_t k = 0; k < expected.size(); k += 3) {
        if (PixelsEqual(expected, actual, k) || (!innerFaceWins.empty() && innerFaceWins[k / 3]))
            continue;
        if (differing++ == 0) {
            firstX = static_cast<int>(k / 3 % WindowSide);
            firstY = static_cast<int>(k / 3 / WindowSide);
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << firstX << ", " << firstY << ")";
}

int LitPixels(const std::vector<uint8_t>& frame) {
    int lit = 0;
    for (size_t k = 0; k < frame.size(); k += 3) lit += (frame[k] | frame[k + 1] | frame[k + 2]) > 16;
    return lit;
}

// The frames agree wherever a face inside the blocks cannot win the depth
// test. Where one can (by rounding, where it meets the outer faces at a seam
// nearly edge-on), the every-face frame shows a speck of a face that lies
// hidden inside the blocks, and the visible-face frame the outer face (or
// the grid line) that belongs there: a few pixels in some frames.
TEST_F(VisibleFacesTest, FramesAreTheSameAsWithEveryFace) {
    int innerPixels = 0, frames = 0, mostWins = 0;
    for (int textured : {1, 0}) {
        if (!textured) {  // start afresh: the set-up differs with textures off
            TearDown();
            SetUp();
        }
        PrepareScene(textured);
        if (textured) textureId = static_cast<int32_t>(PatternTexture());
        for (Well well : Wells) {
            FillWell(well);
            for (const View& view : Views)
                for (int gridLines : {1, 0}) {
                    SCOPED_TRACE(std::string(textured ? "textured, " : "plain, ") +
                                 WellNames[static_cast<int>(well)] + ", " + view.name +
                                 (gridLines ? ", grid lines" : ", no grid lines"));
                    const std::vector<uint8_t> every = Frame(view, gridLines, true);
                    const std::vector<uint8_t> visible = Frame(view, gridLines, false);
                    ASSERT_GT(LitPixels(every), 500);  // the well is on screen
                    const std::vector<bool> innerFaceWins = WhereInnerFacesWin();
                    EXPECT_TRUE(SamePixels(every, visible, innerFaceWins));
                    // Specks along seams, not whole faces.
                    const int wins = static_cast<int>(
                        std::count(innerFaceWins.begin(), innerFaceWins.end(), true));
                    EXPECT_LE(wins, LitPixels(every) / 1000);
                    mostWins = std::max(mostWins, wins);
                    for (size_t k = 0; k < every.size(); k += 3)
                        innerPixels += !PixelsEqual(every, visible, k);
                    ++frames;
                }
        }
    }
    std::printf("%d frames of %d x %d; %d pixels in all showed a face inside the blocks "
                "when every face was drawn; at most %d pixels of a frame where one could\n",
                frames, WindowSide, WindowSide, innerPixels, mostWins);
}

// Wireframe cubes keep all their edges.
TEST_F(VisibleFacesTest, WireframeIsUnchanged) {
    PrepareScene(1);
    FillWell(Well::Typical);
    viewState.wireframe = 1;
    EXPECT_TRUE(SamePixels(Frame(Views[3], 1, true), Frame(Views[3], 1, false)));
}

TEST_F(VisibleFacesTest, OnlyFacesTowardEmptyCellsOrTheOutsideAreVisible) {
    FillWell(Well::Full);
    sceneGrid.Merge(settledGrid, pieceGrid);
    sceneGrid.Set(1, 5, 2, EmptyCell);
    struct Case {
        int x, y, z;
        unsigned faces;
    };
    const Case cases[] = {
        {2, 10, 3, 0},                                          // deep inside
        {0, 10, 3, FaceMinusX},                                 // against a wall
        {3, 19, 5, FacePlusX | FacePlusY | FacePlusZ},          // top corner
        {0, 0, 0, FaceMinusX | FaceMinusY | FaceMinusZ},        // bottom corner
        {2, 5, 2, FaceMinusX},                                  // beside the hole
        {1, 6, 2, FaceMinusY},                                  // above it
        {1, 5, 1, FacePlusZ},                                   // in front of it
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisibleFaces(c.x, c.y, c.z), c.faces) << c.x << ", " << c.y << ", " << c.z;
    EXPECT_EQ(gridStatus, StatusClear);  // neighbours outside the well are not errors

    sceneGrid.Clear();
    sceneGrid.Set(1, 1, 1, 4);
    EXPECT_EQ(VisibleFaces(1, 1, 1), AllCubeFaces);
}

}  // namespace
