/*
 * Holds one settings record between loading and saving, and turns user input into values that
 * record may hold. Load sets the record together with the limits derived from it, so it comes
 * before any commit. The commit methods correct numbers instead of refusing them, while
 * ChoosePicture and Save can fail and then fill a DialogMessage for the window to show.
 */
#include "config/DialogModel.h"

#include <cstdio>
#include <utility>

#include "platform/Files.h"
#include "shell/ProgramNames.h"

namespace {

// Takes 64 bits so that an oversized number saturates instead of wrapping: 3000000000 becomes
// 2147483647.
int32_t Clamp(int64_t value, int32_t low) {
    return value < low ? low : value > INT32_MAX ? INT32_MAX : int32_t(value);
}

}  // namespace

std::string NoPreviewNote(const std::string& reason) { return "No preview: " + reason; }

DialogMessage NoPreviewMessage(const std::string& reason) {
    return {NoPreviewTitle, "The preview cannot run: " + reason + ".", ""};
}

std::string NoDisplayMessage(const char* display) {
    const bool named = display != nullptr && display[0] != '\0';
    return std::string(ConfigurationProgram) + ": cannot open the X display" +
           (named ? " \"" + std::string(display) + "\"" : std::string()) + "; nothing was changed";
}

DialogModel::DialogModel(std::string folder) : workingFolder(std::move(folder)) {}

void DialogModel::Load(const SettingsRecord& values) {
    record = values;
    // A loaded pause of -50 allows values down to -50; a loaded 30 gives floor 0, so a typed -5
    // commits as 0. The floor stays until the next Load, even after a higher pause is committed.
    tickFloor = values.tickIntervalMs < 0 ? values.tickIntervalMs : 0;
    lastSpinPeriod = values.spinPeriodMs;
}

int32_t DialogModel::CommitTick(int64_t value) { return record.tickIntervalMs = Clamp(value, tickFloor); }

int32_t DialogModel::CommitSpin(int64_t value) {
    int32_t period = Clamp(value, INT32_MIN);
    // The previous period shows which way a step was going: from 1 down to 0 gives -1, from -1 up
    // to 0 gives 1, and 0 typed over 4000 gives the default.
    if (period == 0) period = lastSpinPeriod == 1 ? -1 : lastSpinPeriod == -1 ? 1 : DefaultSpinPeriodMs;
    return record.spinPeriodMs = lastSpinPeriod = period;
}

std::string DialogModel::TickNoteFor(int32_t typed) const { return TickNote(Clamp(typed, tickFloor)); }

std::string DialogModel::SpinNoteFor(int32_t typed) const { return SpinNote(EffectiveSpinPeriod(typed)); }

std::string DialogModel::PictureFile() const {
    return IsAbsolutePath(record.textureFile) ? record.textureFile : JoinPath(workingFolder, record.textureFile);
}

PictureVerdict DialogModel::JudgedPicture() const {
    // The name is looked up from the current directory, so the process must run in workingFolder
    // for this verdict to concern the file PictureFile names.
    PictureVerdict verdict = JudgePicture(record.textureFile);
    verdict.message = PictureNote(verdict.message, record.texturesEnabled != 0);
    return verdict;
}

DialogMessage DialogModel::Refusal(const std::string& problem) const {
    return {RefusedTitle, "This picture cannot be chosen.",
            problem + "; the picture stays " + record.textureFile + "."};
}

bool DialogModel::ChoosePicture(const std::string& file, DialogMessage& refusal) {
    const std::string inside = NameInsideFolder(workingFolder, file);
    const std::string name = inside.empty() ? file : inside;
    // The name is checked in the form that would be saved, before the record is touched, so a
    // refusal leaves the old picture in place.
    if (const char* problem = PictureNameProblem(name)) {
        refusal = Refusal(problem);
        return false;
    }
    record.textureFile = name;
    return true;
}

bool DialogModel::Save(DialogMessage& failure) const {
    std::string reason;
    if (ReplaceFileAtomically(SettingsFileName, FormatSettings(record), reason)) return true;
    // Also on standard error, for whoever started the dialog from a terminal.
    std::fprintf(stderr, "%s: settings not saved: %s\n", ConfigurationProgram, reason.c_str());
    failure = {SaveFailedTitle, "The settings were not saved.",
               "The file " + std::string(SettingsFileName) + " was left as it was: " + reason + "."};
    return false;
}
