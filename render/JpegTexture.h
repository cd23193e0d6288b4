#pragma once
#include <string>

#include "render/JpegDecoder.h"

// A JPEG picture decoded into memory (JpegDecoder) and handed to OpenGL as a
// texture.
// Decoding never ends the process: a picture that cannot be read leaves the
// object empty, and BindAsTexture then returns 0.
class JpegTexture {
public:
    JpegTexture();
    ~JpegTexture();
    JpegTexture(const JpegTexture&) = delete;
    JpegTexture& operator=(const JpegTexture&) = delete;

    // In debug mode a picture that cannot be used is reported in one line on
    // standard error.
    void SetDebugMode(bool on);
    bool LoadFromFile(char* fileName);
    // Creates a 2D texture holding the picture; its name, or 0 without a picture.
    int BindAsTexture();

private:
    void Report(const char* fileName, const char* reason) const;

    bool debugMode = false;
    std::string pictureName;  // for the debug line of a failed upload
    DecodedPicture picture;
};

// Test seam: makes LoadFromFile treat maxSide as the GL_MAX_TEXTURE_SIZE of
// the current context; 0 returns to asking the context.
void OverrideMaxTextureSize(int maxSide);
