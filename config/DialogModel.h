#pragma once
// The settings dialog without its window: the values it edits and their
// rules, read from and saved through the settings module, and every sentence
// the user reads. Each toolkit's window code shows these values and passes
// on what the user does; it keeps no value or rule of its own.
#include <cstdint>
#include <string>

#include "config/DialogControls.h"
#include "config/PictureCheck.h"
#include "shell/Settings.h"

// Window titles and sentences the dialog shows.
constexpr const char* DialogTitle = "3D Voxtra Screen Saver Settings";
constexpr const char* SaveFailedTitle = "3D Voxtra Screen Saver Settings: not saved";
constexpr const char* RefusedTitle = "3D Voxtra Screen Saver Settings: picture refused";
constexpr const char* NoPreviewTitle = "3D Voxtra Screen Saver Settings: no preview";
constexpr const char* ChooserTitle = "Choose the picture";
constexpr const char* PreviewShown = "Preview";
constexpr const char* PreviewStopped = "The preview has stopped; any change starts it again.";
constexpr const char* FolderNotUtf8 =
    "The working folder's name cannot be written in UTF-8; nothing was changed.";
constexpr const char* PictureNotUtf8 = "the picture's name cannot be written in UTF-8";

// A message box: its title, its first sentence and what follows it.
struct DialogMessage {
    const char* title = "";
    std::string text;
    std::string detail;
};

// The note under the preview when it cannot run inside the dialog.
std::string NoPreviewNote(const std::string& reason);
// The message when the preview cannot run on the whole screen.
DialogMessage NoPreviewMessage(const std::string& reason);
// What the dialog prints when it cannot open its display; display may be null.
std::string NoDisplayMessage(const char* display);

class DialogModel {
public:
    // workingFolder: where the settings file is saved and relative picture
    // names are found.
    explicit DialogModel(std::string workingFolder);

    // Takes every value from record (the settings file as the loader reads
    // it, or the defaults).
    void Load(const SettingsRecord& record);
    void LoadFile() { Load(ReadSettingsFile()); }

    // The pause takes no negative value but one the file already holds.
    int32_t TickFloor() const { return tickFloor; }
    // Puts a number into the pause, within the floor and 32 bits; returns
    // what it holds now.
    int32_t CommitTick(int64_t value);
    // Puts a number into the spin period, within 32 bits. The saver spins a
    // period of 0 at the default period, so 0, stepped or typed, passes on to
    // the other direction when it comes from 1 or -1 and to the default
    // otherwise. Returns what the period holds now.
    int32_t CommitSpin(int64_t value);
    // The notes for numbers as they stand in the fields, being typed or not.
    std::string TickNoteFor(int32_t typed) const;
    std::string SpinNoteFor(int32_t typed) const;

    // A checkbox shows only on or off, so a value such as -2 is kept as it
    // is until its box is toggled.
    bool SwitchOn(Switch which) const { return record.*SwitchFields[SwitchIndex(which)] != 0; }
    void Toggle(Switch which, bool on) { record.*SwitchFields[SwitchIndex(which)] = on ? 1 : 0; }

    // The picture's name as the settings file will hold it.
    const std::string& Picture() const { return record.textureFile; }
    // The picture's file, found from the working folder.
    std::string PictureFile() const;
    // The verdict on the picture, its message saying too when textures are off.
    PictureVerdict JudgedPicture() const;
    // Takes a file the user chose, named relative to the working folder when
    // it lies inside it and absolute otherwise. False, with refusal set, when
    // the settings file cannot hold that name; the picture stays.
    bool ChoosePicture(const std::string& file, DialogMessage& refusal);
    // The refusal of a name that has no UTF-8 form.
    DialogMessage RefuseUnwritableName() const { return Refusal(PictureNotUtf8); }

    const std::string& WorkingFolder() const { return workingFolder; }
    std::string SettingsFileLine() const { return SettingsFileNote(workingFolder); }
    // The values as they stand, as the preview's draft and the saved file hold them.
    const SettingsRecord& Record() const { return record; }
    // Replaces the settings file. On failure the file stays as it was, the
    // reason goes to standard error too, and failure says what happened.
    bool Save(DialogMessage& failure) const;

private:
    DialogMessage Refusal(const std::string& problem) const;

    std::string workingFolder;
    SettingsRecord record;
    int32_t tickFloor = 0;
    int32_t lastSpinPeriod = DefaultSpinPeriodMs;
};
