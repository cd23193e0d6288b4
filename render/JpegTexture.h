#pragma once
#include <string>

#include "picture/JpegDecoder.h"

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

    // When on, a picture that cannot be used is reported in one line on
    // standard error, naming it and why; the saver turns it on, so that a
    // user sees why the cubes are grey. Off, failing is silent.
    void SetReportFailures(bool on);
    bool LoadFromFile(char* fileName);
    // Creates a 2D texture holding the picture; its name, or 0 without a picture.
    int BindAsTexture();

private:
    void Report(const char* fileName, const char* reason) const;

    bool reportFailures = false;
    std::string pictureName;  // for the report of a failed upload
    DecodedPicture picture;
};

// Test seam: makes LoadFromFile treat maxSide as the GL_MAX_TEXTURE_SIZE of
// the current context; 0 returns to asking the context.
void OverrideMaxTextureSize(int maxSide);
