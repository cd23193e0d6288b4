#pragma once
// The decoder is picture/'s; tests/windows/PlatformFilesTest.cpp still
// includes it by this name.
#include "picture/JpegDecoder.h"
