#pragma once
// What both settings dialogs show beside their controls, and how their five
// checkboxes map onto the settings record: one source for every toolkit's
// window code.
#include <cstdint>
#include <string>

#include "shell/Settings.h"

// The switches, in the order the dialogs show them; a switch's index is its
// place in that order, which the toolkits' arrays of controls follow.
enum class Switch { GridLines, SpinX, SpinY, SpinZ, Textures };
constexpr int SwitchCount = 5;
constexpr Switch AllSwitches[SwitchCount] = {Switch::GridLines, Switch::SpinX, Switch::SpinY, Switch::SpinZ,
                                             Switch::Textures};
constexpr int SwitchIndex(Switch which) { return static_cast<int>(which); }
constexpr int32_t SettingsRecord::*const SwitchFields[SwitchCount] = {
    &SettingsRecord::showGridLines, &SettingsRecord::spinAboutX, &SettingsRecord::spinAboutY,
    &SettingsRecord::spinAboutZ, &SettingsRecord::texturesEnabled,
};

// The note beside the pause between moves.
std::string TickNote(int32_t tickIntervalMs);
// The note beside the spin period.
std::string SpinNote(int32_t spinPeriodMs);
// What the dialog says of the picture: the verdict, and that no picture is
// shown when textures are off.
std::string PictureNote(const std::string& verdict, bool texturesOn);
// Which file the dialog edits: the settings file in workingFolder.
std::string SettingsFileNote(const std::string& workingFolder);
