#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int32_t TextureFileCapacity = 257;  // 256 characters and a terminator
constexpr int32_t SettingsLineMax = 255;      // longer lines are split
constexpr const char* DefaultTextureFile = "default.JPG";
constexpr const char* SettingsFileName = "3dvoxtrass.cfg";
constexpr int32_t DefaultTickIntervalMs = 50;
constexpr int32_t DefaultSpinPeriodMs = 25;

struct Settings {
    int32_t tickIntervalMs = DefaultTickIntervalMs;  // between autoplayer steps
    int32_t spinPeriodMs = DefaultSpinPeriodMs;      // between spin steps
    int32_t spinAboutX = 1;
    int32_t spinAboutY = 1;
    int32_t spinAboutZ = 1;
    int32_t texturesEnabled = 1;
    char* textureFile = nullptr;   // TextureFileCapacity bytes until the texture is loaded
};

// Opens path for reading only if it names a regular file, so that a directory,
// a device or a named pipe nobody writes to can never block or confuse the
// reader. Returns nullptr otherwise.
std::FILE* OpenRegularFileForReading(const char* path);

// The settings file, opened read-only at start-up and closed at exit.
class SettingsStream {
public:
    explicit SettingsStream(const char* path) : file(OpenRegularFileForReading(path)) {}
    ~SettingsStream() { Close(); }
    SettingsStream(const SettingsStream&) = delete;
    SettingsStream& operator=(const SettingsStream&) = delete;

    void Reopen(const char* path) {
        Close();
        file = OpenRegularFileForReading(path);
    }
    void Close() {
        if (file) std::fclose(file);
        file = nullptr;
    }

    std::FILE* file;
};

// The storage of settings.textureFile, from start-up until the texture is loaded.
class TextureFileStorage {
public:
    TextureFileStorage();
    ~TextureFileStorage() { Release(); }
    TextureFileStorage(const TextureFileStorage&) = delete;
    TextureFileStorage& operator=(const TextureFileStorage&) = delete;
    void Release();
};

// Where the installed saver keeps its default picture, relative to the folder
// of its executable.
constexpr const char* InstalledPictureFolder = "../share/3dvoxtra";

// The file to read for the picture called name: name itself, except that the
// default picture, when the working directory has none, is the installed copy
// (InstalledPictureFolder/default.JPG beside the running executable) if that
// exists.
std::string ResolvePictureFile(const char* name);

void ApplyDefaultSettings();
void LoadSettings();

// The number at the start of a line, read as atoi reads it but clamped to the
// signed 32-bit range instead of overflowing.
int32_t ParseSettingsNumber(const char* line);
