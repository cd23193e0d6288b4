#include "render/JpegTexture.h"

JpegTexture::JpegTexture() = default;
JpegTexture::~JpegTexture() = default;

void JpegTexture::SetDebugMode(bool) {}

bool JpegTexture::LoadFromFile(char*) { return false; }

int JpegTexture::BindAsTexture() { return 0; }
