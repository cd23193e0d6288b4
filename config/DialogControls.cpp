/*
 * Words the notes shown beside the dialog controls, turning intervals into rates a user can
 * picture.
 */
#include "config/DialogControls.h"

#include <cstdio>

#include "platform/Files.h"

namespace {

// Four significant digits without trailing zeros: 33.3333 gives 33.33 and 12.50 gives 12.5.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

}  // namespace

std::string TickNote(int32_t tick) {
    // Zero and negative pauses are answered here and never reach MovesPerSecond.
    return tick <= 0 ? "a move on every frame" : Number(MovesPerSecond(tick)) + " moves per second";
}

std::string SpinNote(int32_t period) {
    // The word "backward" carries the direction, so the step is negated for display.
    return period > 0 ? "forward, " + Number(SpinDegreesPerSecond(period)) + " degrees per second"
                      : "backward, " + Number(-SpinStepDegrees(period)) + " degrees every frame";
}

std::string PictureNote(const std::string& verdict, bool texturesOn) {
    return !texturesOn ? "Textures are off, so no picture is shown. " + verdict : verdict;
}

std::string SettingsFileNote(const std::string& workingFolder) {
    return "Settings file: " + JoinPath(workingFolder, SettingsFileName);
}
