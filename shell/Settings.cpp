#include "shell/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "shell/ProcessObjects.h"

std::FILE* OpenRegularFileForReading(const char* path) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    // Non-blocking, so that opening a named pipe cannot wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "r");
    if (file == nullptr) close(fd);
    return file;
}

std::string ResolvePictureFile(const char* name) {
    if (std::strcmp(name, DefaultTextureFile) != 0) return name;
    if (std::FILE* here = OpenRegularFileForReading(name)) {
        std::fclose(here);
        return name;
    }
    char executable[4096];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return name;
    executable[length] = '\0';
    std::string installed(executable);
    installed.erase(installed.find_last_of('/') + 1);
    installed += InstalledPictureFolder;
    installed += '/';
    installed += DefaultTextureFile;
    std::FILE* copy = OpenRegularFileForReading(installed.c_str());
    if (copy == nullptr) return name;
    std::fclose(copy);
    return installed;
}

TextureFileStorage::TextureFileStorage() {
    settings.textureFile = new char[TextureFileCapacity]();
}

void TextureFileStorage::Release() {
    delete[] settings.textureFile;
    settings.textureFile = nullptr;
}

void ApplyDefaultSettings() {
    const Settings defaults;
    settings.tickIntervalMs = defaults.tickIntervalMs;
    settings.spinPeriodMs = defaults.spinPeriodMs;
    viewState.showGridLines = ViewState().showGridLines;
    settings.spinAboutX = defaults.spinAboutX;
    settings.spinAboutY = defaults.spinAboutY;
    settings.spinAboutZ = defaults.spinAboutZ;
    settings.texturesEnabled = defaults.texturesEnabled;
    if (settings.textureFile) std::strcpy(settings.textureFile, DefaultTextureFile);
}

int32_t ParseSettingsNumber(const char* line) {
    const char* p = line;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

namespace {

// A character of the file in text mode: a carriage return right before a
// line feed is dropped, so CR-LF files read like LF files.
int ReadTextChar(std::FILE* file) {
    int c = std::fgetc(file);
    if (c == '\r') {
        const int next = std::fgetc(file);
        if (next == '\n') return '\n';
        if (next != EOF) std::ungetc(next, file);
    }
    return c;
}

// Reads one line of at most SettingsLineMax characters into line (which has
// room for a terminator). Returns false when the file ended before anything
// of the line, not even its line feed, could be read.
bool ReadSettingsLine(std::FILE* file, char* line) {
    int count = 0;
    int c = EOF;
    while (count < SettingsLineMax && (c = ReadTextChar(file)) != EOF && c != '\n')
        line[count++] = static_cast<char>(c);
    line[count] = '\0';
    return count > 0 || c == '\n';
}

}  // namespace

void LoadSettings() {
    std::FILE* file = settingsStream.file;
    if (file == nullptr) {
        ApplyDefaultSettings();
        return;
    }
    int32_t* const numericFields[7] = {
        &settings.tickIntervalMs, &settings.spinPeriodMs, &viewState.showGridLines,
        &settings.spinAboutX,     &settings.spinAboutY,   &settings.spinAboutZ,
        &settings.texturesEnabled,
    };
    char line[SettingsLineMax + 1];
    // A file that ends early keeps the defaults of the lines it does not have.
    ApplyDefaultSettings();
    for (int32_t* field : numericFields)
        if (ReadSettingsLine(file, line)) *field = ParseSettingsNumber(line);
    // A spin step adds 25 / period degrees: a period of 0 would make the
    // angles infinite and blank the scene for good.
    if (settings.spinPeriodMs == 0) settings.spinPeriodMs = DefaultSpinPeriodMs;

    if (settings.textureFile == nullptr) return;
    if (ReadSettingsLine(file, line)) std::strcpy(settings.textureFile, line);

    std::FILE* picture = OpenRegularFileForReading(settings.textureFile);
    if (picture == nullptr)
        std::strcpy(settings.textureFile, DefaultTextureFile);
    else
        std::fclose(picture);
}
