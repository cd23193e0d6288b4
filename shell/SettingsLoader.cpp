/*
 * Copies a settings record into the settings and viewState globals. The picture's name goes into a
 * buffer that TextureFileStorage allocates, so that object must exist before a load for the name
 * to be kept.
 */
#include "shell/SettingsLoader.h"

#include <cstring>

#include "shell/ProcessObjects.h"

TextureFileStorage::TextureFileStorage() {
    settings.textureFile = new char[TextureFileCapacity]();
}

// Clearing the pointer makes a second call harmless, such as the destructor's after an earlier
// release.
void TextureFileStorage::Release() {
    delete[] settings.textureFile;
    settings.textureFile = nullptr;
}

namespace {

void Apply(const SettingsRecord& record) {
    settings.tickIntervalMs = record.tickIntervalMs;
    settings.spinPeriodMs = record.spinPeriodMs;
    viewState.showGridLines = record.showGridLines;
    settings.spinAboutX = record.spinAboutX;
    settings.spinAboutY = record.spinAboutY;
    settings.spinAboutZ = record.spinAboutZ;
    settings.texturesEnabled = record.texturesEnabled;
    // Once the texture is loaded the name has no storage and is not needed.
    if (settings.textureFile) std::strcpy(settings.textureFile, record.textureFile.c_str());
}

}  // namespace

void ApplyDefaultSettings() { Apply(SettingsRecord()); }

void LoadSettings() { Apply(ReadSettings(settingsStream.file)); }
