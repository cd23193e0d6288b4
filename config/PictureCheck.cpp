/*
 * Predicts what the saver will show for a picture name by resolving and decoding the file, and
 * words the result for the dialog. The checks run in order: whether the name opens, which file it
 * resolves to, and whether that file decodes. Each failure returns early with usable still false.
 */
#include "config/PictureCheck.h"

#include <cstdio>

#include "platform/Files.h"
#include "shell/Settings.h"

namespace {

// Why a name does not open as the loader opens it.
std::string WhyNotOpened(const std::string& name) {
    // Called once opening has failed, so an empty problem still needs a reason in words.
    const std::string problem = RegularFileProblem(name.c_str());
    return problem.empty() ? "cannot be read" : problem;
}

std::string Size(const DecodedPicture& p) {
    return std::to_string(p.width) + " x " + std::to_string(p.height) + " pixels";
}

}  // namespace

PictureVerdict JudgePicture(const std::string& name) {
    PictureVerdict verdict;
    std::string reason;
    const bool isDefault = name == DefaultTextureFile;
    // The default name skips this check because ResolvePictureFile may still find it elsewhere.
    if (!isDefault && !OpensAsRegularFile(name)) {
        verdict.message = "\"" + name + "\" cannot be opened (" + WhyNotOpened(name) +
                          "): the saver will show the default picture instead.";
        return verdict;
    }
    const std::string file = ResolvePictureFile(name.c_str());
    if (!DecodeJpegFile(file.c_str(), TextureSideCeiling, verdict.picture, reason)) {
        // Drops whatever the decoder left behind, so an unusable verdict carries an empty picture.
        verdict.picture = DecodedPicture();
        if (isDefault && !OpensAsRegularFile(file))
            verdict.message = "The default picture " + name + " is missing (" + WhyNotOpened(file) +
                              "): settled blocks will be plain grey.";
        else
            verdict.message = "\"" + name + "\" cannot be used (" + reason +
                              "): settled blocks will be plain grey.";
        return verdict;
    }
    verdict.usable = true;
    // A resolved path that differs from the name means another copy was found.
    verdict.message = (file == name ? "A usable picture, shown at " : "The saver's own default picture, shown at ") +
                      Size(verdict.picture) + ".";
    return verdict;
}
