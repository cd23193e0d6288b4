#include "render/RenderSetup.h"

#include <GL/gl.h>

#include <string>

#include "render/JpegTexture.h"
#include "shell/ProcessObjects.h"

namespace {

constexpr GLfloat MaterialShininess = 100.0f;
const GLfloat MaterialSpecular[4] = {0.3f, 0.3f, 0.3f, 0.0f};

}  // namespace

void LoadTexture() {
    JpegTexture picture;
    picture.SetReportFailures(true);
    // Whether the picture loaded is not looked at: a failed load leaves a
    // texture name of 0, and the cell drawer falls back to grey cubes.
    std::string file = ResolvePictureFile(settings.textureFile);
    picture.LoadFromFile(file.data());
    textureId = picture.BindAsTexture();
}

void SetupRendering() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // The scene's scale of 0.1 and the textured cube's corner normals both
    // leave normals that are not unit length.
    glEnable(GL_NORMALIZE);

    if (settings.texturesEnabled) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
        glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    }

    // Every glColor3f then sets the lit ambient and diffuse colour.
    glEnable(GL_COLOR_MATERIAL);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, MaterialShininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, MaterialSpecular);

    glEnable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);

    if (settings.texturesEnabled) LoadTexture();
    textureFileStorage.Release();
}
