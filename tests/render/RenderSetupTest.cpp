// The one-time OpenGL set-up: the state it leaves and the picture that
// settled cells wear.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>
// After <cstdio>: the JPEG header uses FILE and size_t without declaring them.
#include <jpeglib.h>

#include "RenderTestSupport.h"
#include "render/RenderSetup.h"
#include "shell/ProcessObjects.h"

namespace {

using RenderSetupTest = RenderTest;

// Only for states that hold a single value: OpenGL writes as many integers as the state has, so a
// pair such as GL_POLYGON_MODE needs an array of its own, as below.
GLint Integer(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

// The attribute push and pop around each pass keep the two apart. Without them the culling and
// hints switched on by the textured pass would still be set in the untextured one, which expects
// them off.
TEST_F(RenderSetupTest, LeavesLightingMaterialDepthAndCulling) {
    for (int texturesEnabled : {1, 0}) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        settings.texturesEnabled = texturesEnabled;
        SetupRendering();
        const auto label = ::testing::Message() << "textures " << texturesEnabled;

        for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_NORMALIZE, GL_COLOR_MATERIAL, GL_DEPTH_TEST})
            EXPECT_TRUE(glIsEnabled(cap)) << label << ", capability " << cap;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << label;
        EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LESS) << label;
        EXPECT_EQ(Integer(GL_LIGHT_MODEL_TWO_SIDE), 0) << label;
        EXPECT_EQ(Integer(GL_COLOR_MATERIAL_FACE), GL_FRONT_AND_BACK) << label;
        EXPECT_EQ(Integer(GL_COLOR_MATERIAL_PARAMETER), GL_AMBIENT_AND_DIFFUSE) << label;
        for (GLenum face : {GL_FRONT, GL_BACK}) {
            float shininess = 0, specular[4] = {};
            glGetMaterialfv(face, GL_SHININESS, &shininess);
            glGetMaterialfv(face, GL_SPECULAR, specular);
            EXPECT_EQ(shininess, 100.0f) << label;
            EXPECT_FLOAT_EQ(specular[0], 0.3f) << label;
            EXPECT_FLOAT_EQ(specular[1], 0.3f) << label;
            EXPECT_FLOAT_EQ(specular[2], 0.3f) << label;
            EXPECT_EQ(specular[3], 0.0f) << label;
        }

        // Culling and the hints only come with textures.
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), texturesEnabled ? GL_TRUE : GL_FALSE) << label;
        // GL_BACK and GL_DONT_CARE are OpenGL's initial values, so in the untextured pass these
        // checks show that nothing has changed them.
        EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK) << label;
        const GLint hint = texturesEnabled ? GL_FASTEST : GL_DONT_CARE;
        for (GLenum target : {GL_PERSPECTIVE_CORRECTION_HINT, GL_POLYGON_SMOOTH_HINT, GL_LINE_SMOOTH_HINT})
            EXPECT_EQ(Integer(target), hint) << label << ", hint " << target;
        GLint polygonMode[2];
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        EXPECT_EQ(polygonMode[0], GL_FILL) << label;
        glPopAttrib();
    }
}

// The first piece is planned by the game's start (tests/shell/StartUpTest.cpp),
// before the window opens; the set-up leaves the target alone.
TEST_F(RenderSetupTest, LeavesTheTargetAndReleasesThePictureName) {
    for (int texturesEnabled : {0, 1}) {
        settings.texturesEnabled = texturesEnabled;
        // The value -9 is a marker: a write to any of the four fields during the set-up would
        // replace it.
        AutoplayTarget = AutoplayTargetRecord{-9, -9, -9, -9};
        SetupRendering();
        EXPECT_EQ(AutoplayTarget.x, -9) << texturesEnabled;
        EXPECT_EQ(AutoplayTarget.y, -9) << texturesEnabled;
        EXPECT_EQ(AutoplayTarget.z, -9) << texturesEnabled;
        EXPECT_EQ(AutoplayTarget.orientation, -9) << texturesEnabled;
        EXPECT_EQ(settings.textureFile, nullptr) << texturesEnabled;
        // No picture: textures off, or a name that names no file.
        EXPECT_EQ(textureId, 0) << texturesEnabled;
        // The set-up has just released the name, so the next pass needs a fresh heap block to hand
        // over.
        settings.textureFile = new char[TextureFileCapacity]();
    }
}

// A baseline JPEG of one colour, made here so the test owns its picture.
void WriteSolidJpeg(const std::string& path, int width, int height, const uint8_t rgb[3]) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    // Size, component count and colour space come before jpeg_set_defaults, which picks its
    // defaults from the input colour space.
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality 100 keeps the decoded colour close to the one written; TRUE holds the quantisation
    // tables to the baseline range.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(3 * width);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) row[3 * x + c] = rgb[c];
    // jpeg_write_scanlines advances next_scanline itself, so the same row is sent until the height
    // is reached.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out what the compressor still buffers, so it must come before the destroy
    // and the fclose.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

TEST_F(RenderSetupTest, SettledCellsWearTheLoadedPicture) {
    const std::string path = ::testing::TempDir() + "voxtra-render-" + std::to_string(getpid()) + ".jpg";
    // Green is half of red and blue is zero, a ratio that survives lighting which dims all
    // channels alike: a red of 200 comes with a green of about 100.
    const uint8_t orange[3] = {255, 128, 0};
    WriteSolidJpeg(path, 16, 16, orange);
    // The path must be in place before PrepareScene, whose set-up loads the picture and releases
    // the name.
    std::snprintf(settings.textureFile, TextureFileCapacity, "%s", path.c_str());
    // With no spin the cell stays where Project will look for it.
    settings.spinAboutX = settings.spinAboutY = settings.spinAboutZ = 0;
    PrepareScene(1);
    std::remove(path.c_str());
    ASSERT_NE(textureId, 0);
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(textureId)));

    settledGrid.Set(3, 0, 5, SettledCell);
    const auto frame = DrawFrame();
    int wx, wy;
    // Project reads the matrices and viewport current at the call, so it must follow DrawFrame.
    // The point lies half a unit above the cell's y index and a quarter off in x and z.
    Project(3.25f, 0.5f, 4.75f, wx, wy);
    const Rgb top = PixelAt(frame, wx, wy);
    // This rules out the black background, which would pass both of the checks below.
    EXPECT_GT(top.r, 60);
    EXPECT_NEAR(top.g * 2, top.r, 6);
    EXPECT_LE(top.b, 3);
}

}  // namespace
