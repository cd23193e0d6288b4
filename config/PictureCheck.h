#pragma once
// Whether the saver can wear a picture, decided by the saver's own decoder.
#include <string>

#include "picture/JpegDecoder.h"

struct PictureVerdict {
    bool usable = false;
    std::string message;     // one sentence for the dialog
    DecodedPicture picture;  // what the saver would wear, when usable
};

// name as the settings file would hold it, looked up from the working
// directory as the saver does: a picture that cannot be opened gives way to
// the default picture (the installed copy when the working directory has
// none); one that opens but cannot be decoded leaves the settled blocks grey.
PictureVerdict JudgePicture(const std::string& name);
