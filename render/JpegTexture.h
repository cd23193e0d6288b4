#pragma once
#include <vector>

// A JPEG picture decoded into memory and handed to OpenGL as a texture.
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
};
