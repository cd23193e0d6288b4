#pragma once
// The settings file applied to the running saver: its stream, the storage of
// the picture's name, and the loader that fills settings and viewState.
#include <cstdio>

#include "platform/Files.h"
#include "shell/Settings.h"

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

// Puts the defaults into settings and viewState.showGridLines.
void ApplyDefaultSettings();
// Reads settingsStream into settings and viewState.showGridLines.
void LoadSettings();
