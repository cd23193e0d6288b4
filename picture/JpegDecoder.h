#pragma once
// JPEG pictures decoded into memory, with no OpenGL: the saver's texture and
// the configuration program's verdict on a picture both come from here.
#include <string>
#include <vector>

// A settled cube covers a hundred pixels of the screen at most: a larger
// texture would cost memory and upload time and look the same once mipmapped.
constexpr int TextureSideCeiling = 2048;

struct DecodedPicture {
    int width = 0;
    int height = 0;
    // RGB, three bytes a pixel, rows packed without padding and stored bottom
    // row first, as OpenGL expects a texture image.
    std::vector<unsigned char> pixels;
};

// Decodes fileName and fits it inside maxSide x maxSide, keeping its
// proportions (libjpeg's 1/2, 1/4 and 1/8 scales, then averaging). Grey,
// CMYK, progressive and arithmetic-coded pictures all decode. False, with
// picture empty and one line of reason in lower case, when the picture
// cannot be used; nothing is ever printed, and the process never ends here.
// An empty name is the picture built into the program (BuiltInPicture).
bool DecodeJpegFile(const char* fileName, int maxSide, DecodedPicture& picture, std::string& reason);

// Each target pixel is the mean of the source pixels it covers.
std::vector<unsigned char> ShrinkPixels(const unsigned char* source, int sw, int sh, int tw, int th);
