#include "render/JpegTexture.h"

#include <GL/gl.h>
// OpenGL 1.2 names; Windows' own gl.h stops at 1.1.
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Assumed when no context answers GL_MAX_TEXTURE_SIZE.
constexpr int FallbackMaxTextureSide = 2048;

int maxTextureSideOverride = 0;

int TextureSideLimit() {
    GLint reported = maxTextureSideOverride;
    if (reported <= 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &reported);
    if (reported <= 0) reported = FallbackMaxTextureSide;
    return std::min<int>(reported, TextureSideCeiling);
}

int PowerOfTwoAtMost(int n) {
    int p = 1;
    while (p <= n / 2) p *= 2;
    return p;
}

bool NonPowerOfTwoSizesWork() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr || std::atoi(version) >= 2) return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && std::strstr(extensions, "GL_ARB_texture_non_power_of_two");
}

// Levels down to 1 x 1, each half the size of the one before (rounded down,
// as OpenGL sizes them), made with the same averaging as ShrinkPixels.
void UploadWithMipmaps(const unsigned char* image, int w, int h) {
    std::vector<unsigned char> level;
    const unsigned char* current = image;
    int n = 0;
    for (;; ++n) {
        glTexImage2D(GL_TEXTURE_2D, n, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, current);
        if (w == 1 && h == 1) break;
        const int nw = std::max(1, w / 2);
        const int nh = std::max(1, h / 2);
        std::vector<unsigned char> next = ShrinkPixels(current, w, h, nw, nh);
        level.swap(next);
        current = level.data();
        w = nw;
        h = nh;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, n);
}

}  // namespace

void OverrideMaxTextureSize(int maxSide) { maxTextureSideOverride = maxSide; }

JpegTexture::JpegTexture() = default;
JpegTexture::~JpegTexture() = default;

void JpegTexture::SetReportFailures(bool on) { reportFailures = on; }

void JpegTexture::Report(const char* fileName, const char* reason) const {
    if (reportFailures) std::fprintf(stderr, "3dvoxtrass: picture \"%s\" cannot be used: %s\n", fileName, reason);
}

bool JpegTexture::LoadFromFile(char* fileName) {
    pictureName = fileName ? fileName : "";
    std::string reason;
    if (DecodeJpegFile(fileName, TextureSideLimit(), picture, reason)) return true;
    Report(pictureName.c_str(), reason.c_str());
    return false;
}

int JpegTexture::BindAsTexture() {
    if (picture.pixels.empty()) return 0;
    // Errors left by earlier calls would otherwise be taken for ours.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, name);

    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows of odd widths are not padded
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    const int width = picture.width;
    const int height = picture.height;
    if (NonPowerOfTwoSizesWork()) {
        UploadWithMipmaps(picture.pixels.data(), width, height);
    } else {
        const int w = PowerOfTwoAtMost(width);
        const int h = PowerOfTwoAtMost(height);
        UploadWithMipmaps(ShrinkPixels(picture.pixels.data(), width, height, w, h).data(), w, h);
    }
    glPopClientAttrib();

    // A cube spans a few dozen pixels, far fewer than the picture has: plain
    // linear filtering would sample 4 texels of each footprint and shimmer as
    // the scene spins, trilinear filtering averages the whole footprint.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Each face shows the picture exactly once; repeating would blend the
    // opposite border into every edge of the cube.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    const GLenum error = glGetError();
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    if (error != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        char reason[64];
        std::snprintf(reason, sizeof reason, "OpenGL refused the texture (error 0x%x)", error);
        Report(pictureName.c_str(), reason);
        return 0;
    }
    return int(name);
}