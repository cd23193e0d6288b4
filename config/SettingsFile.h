#pragma once
// The settings file as the configuration program sees it: the values the
// saver's loader reads, the eight lines that hold them, and a writer that
// replaces the file in one step.
#include <cstdint>
#include <string>

#include "shell/Settings.h"

// The eight values of the settings file, in the order of its lines.
struct SettingsRecord {
    int32_t tickIntervalMs = 50;
    int32_t spinPeriodMs = 25;
    int32_t showGridLines = 1;
    int32_t spinAboutX = 1;
    int32_t spinAboutY = 1;
    int32_t spinAboutZ = 1;
    int32_t texturesEnabled = 1;
    std::string textureFile = DefaultTextureFile;

    bool operator==(const SettingsRecord& other) const;
};

// Runs the saver's own LoadSettings on the settings stream opened at start-up
// and returns what it read.
SettingsRecord LoadSettingsRecord();

// The eight lines, each ended by a line feed, numbers in decimal.
std::string FormatSettings(const SettingsRecord& record);

// Why the settings file cannot hold this picture name (the loader reads at
// most 255 characters of a line, and a line break would end it early), or
// nullptr when it can.
const char* PictureNameProblem(const std::string& name);

// Writes content to path through a temporary file in the same folder, which
// is flushed to disk and then renamed over the old file, so that the file is
// either the old one or the whole new one. A symbolic link is written
// through, not replaced. On failure the old file and its folder are left as
// they were and reason says why in one line.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& reason);
