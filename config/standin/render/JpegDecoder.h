#pragma once
// Temporary: the interface of the saver's GL-free JPEG decoder, until it is
// split out of the texture class. Removed once render/JpegDecoder.h exists.
#include <string>
#include <vector>

struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // RGB, 3 bytes a pixel, rows packed, bottom row first
};

bool DecodeJpegFile(const char* fileName, int maxSide, DecodedPicture& picture, std::string& reason);

constexpr int TextureSideCeiling = 2048;
