#pragma once
// The settings: what the saver's eight values are, their defaults, the
// settings file that holds them (read by the saver's loader, written by the
// configuration program) and what each value means on screen. The saver, the
// renderer and the dialog all take these facts from here.
//
// It needs no process-wide object, so the dialog links it alone; the running
// saver applies the file through shell/SettingsLoader.h.
#include <cstdint>
#include <cstdio>
#include <string>

constexpr const char* SettingsFileName = "3dvoxtrass.cfg";
constexpr int32_t SettingsLineMax = 255;      // longer lines are split
constexpr int32_t TextureFileCapacity = 257;  // 256 characters and a terminator

constexpr int32_t DefaultTickIntervalMs = 50;
constexpr int32_t DefaultSpinPeriodMs = 25;
constexpr int32_t DefaultShowGridLines = 1;
constexpr int32_t DefaultSpinAbout = 1;
constexpr int32_t DefaultTexturesEnabled = 1;
constexpr const char* DefaultTextureFile = "default.JPG";

// The running saver's settings; the grid-lines switch lives in viewState,
// which keys change.
struct Settings {
    int32_t tickIntervalMs = DefaultTickIntervalMs;  // between autoplayer steps
    int32_t spinPeriodMs = DefaultSpinPeriodMs;      // between spin steps
    int32_t spinAboutX = DefaultSpinAbout;
    int32_t spinAboutY = DefaultSpinAbout;
    int32_t spinAboutZ = DefaultSpinAbout;
    int32_t texturesEnabled = DefaultTexturesEnabled;
    char* textureFile = nullptr;  // TextureFileCapacity bytes until the texture is loaded
};

// The eight values of the settings file as one value.
struct SettingsRecord {
    int32_t tickIntervalMs = DefaultTickIntervalMs;
    int32_t spinPeriodMs = DefaultSpinPeriodMs;
    int32_t showGridLines = DefaultShowGridLines;
    int32_t spinAboutX = DefaultSpinAbout;
    int32_t spinAboutY = DefaultSpinAbout;
    int32_t spinAboutZ = DefaultSpinAbout;
    int32_t texturesEnabled = DefaultTexturesEnabled;
    std::string textureFile = DefaultTextureFile;

    bool operator==(const SettingsRecord& other) const;
};

// The file's first seven lines, in order: one number each. The eighth holds
// the picture's name.
constexpr int32_t SettingsRecord::*const SettingsNumberLines[7] = {
    &SettingsRecord::tickIntervalMs, &SettingsRecord::spinPeriodMs, &SettingsRecord::showGridLines,
    &SettingsRecord::spinAboutX,     &SettingsRecord::spinAboutY,   &SettingsRecord::spinAboutZ,
    &SettingsRecord::texturesEnabled,
};

// Reads the settings file as the saver does: a missing file, or the lines it
// does not have, keep the defaults; numbers are read as atoi reads them but
// clamped to 32 bits; a spin period of 0 is the default one; a picture that
// does not open as a regular file gives way to the default picture. file
// may be null.
SettingsRecord ReadSettings(std::FILE* file);

// The same, for the file at path (the working directory's settings file by default).
SettingsRecord ReadSettingsFile(const char* path = SettingsFileName);

// The eight lines, each ended by a line feed, numbers in decimal.
std::string FormatSettings(const SettingsRecord& record);

// Why the settings file cannot hold this picture name (the loader reads at
// most 255 characters of a line, and a line break would end it early), or
// nullptr when it can.
const char* PictureNameProblem(const std::string& name);

// The number at the start of a line, read as atoi reads it but clamped to the
// signed 32-bit range instead of overflowing.
int32_t ParseSettingsNumber(const char* line);

// ---- what the values mean ------------------------------------------------

// The period the spin runs at: a period of 0 would make every step
// infinitely large and blank the scene for good, so it means the default.
int32_t EffectiveSpinPeriod(int32_t periodMs);

// Degrees a spinning axis turns at each spin step: 25 / period, so a
// negative period turns backward (and, being always due, on every frame).
float SpinStepDegrees(int32_t periodMs);

// Degrees per second at a positive period (one step per period).
double SpinDegreesPerSecond(int32_t periodMs);

// Autoplayer moves per second at a positive pause; a pause of 0 or less
// means a move on every frame.
double MovesPerSecond(int32_t tickIntervalMs);

// ---- the picture -----------------------------------------------------------

// The file to read for the picture called name: name itself, except that the
// default picture, when the working directory has none, is the installed
// copy (InstalledDataFolder()/default.JPG) if that exists, else the one built
// into the program (an empty name, see DecodeJpegFile) if there is one.
std::string ResolvePictureFile(const char* name);
