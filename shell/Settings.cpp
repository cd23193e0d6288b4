/*
 * Reads the eight-line settings text into a record, writes a record back as the same lines, and
 * turns stored values into rates and a picture path. ReadSettings and FormatSettings both walk
 * SettingsNumberLines, so line order is the same in both directions. The checks on reading replace
 * a zero spin period and an unopenable picture, so a record read here can differ from the text it
 * came from.
 */
#include "shell/Settings.h"

#include <climits>
#include <cstring>

#include "platform/Files.h"

bool SettingsRecord::operator==(const SettingsRecord& o) const {
    for (int32_t SettingsRecord::*line : SettingsNumberLines)
        if (this->*line != o.*line) return false;
    return textureFile == o.textureFile;
}

// Text without a leading number gives 0. The running value is held at 2147483648 after each digit,
// so the next multiplication by ten cannot overflow 64 bits. That is one above INT32_MAX, which
// lets "-2147483648" come out exactly, while "2147483648" ends as 2147483647.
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
        // A lone carriage return is kept as a character, and the one read after it goes back for
        // the next call.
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
    // The count is tested before reading, so a full line consumes nothing more and its remainder
    // becomes the next line.
    while (count < SettingsLineMax && (c = ReadTextChar(file)) != EOF && c != '\n')
        line[count++] = static_cast<char>(c);
    line[count] = '\0';
    return count > 0 || c == '\n';
}

}  // namespace

SettingsRecord ReadSettings(std::FILE* file) {
    SettingsRecord record;
    if (file == nullptr) return record;
    char line[SettingsLineMax + 1];
    // A missing line leaves its default, but a blank line counts as read and stores 0.
    for (int32_t SettingsRecord::*field : SettingsNumberLines)
        if (ReadSettingsLine(file, line)) record.*field = ParseSettingsNumber(line);
    record.spinPeriodMs = EffectiveSpinPeriod(record.spinPeriodMs);
    if (ReadSettingsLine(file, line)) record.textureFile = line;
    if (!OpensAsRegularFile(record.textureFile)) record.textureFile = DefaultTextureFile;
    return record;
}

SettingsRecord ReadSettingsFile(const char* path) {
    std::FILE* file = OpenRegularFileForReading(path);
    SettingsRecord record = ReadSettings(file);
    if (file) std::fclose(file);
    return record;
}

std::string FormatSettings(const SettingsRecord& record) {
    std::string text;
    for (int32_t SettingsRecord::*line : SettingsNumberLines) text += std::to_string(record.*line) + "\n";
    return text + record.textureFile + "\n";
}

const char* PictureNameProblem(const std::string& name) {
    if (name.empty()) return "the picture name is empty";
    if (name.size() > size_t(SettingsLineMax))
        return "the settings file holds picture names of at most 255 characters";
    if (name.find_first_of("\n\r") != std::string::npos)
        return "a picture name in the settings file cannot hold a line break";
    if (name.find('\0') != std::string::npos) return "the picture name holds a zero byte";
    return nullptr;
}

int32_t EffectiveSpinPeriod(int32_t periodMs) { return periodMs != 0 ? periodMs : DefaultSpinPeriodMs; }

float SpinStepDegrees(int32_t periodMs) {
    return 25.0f / static_cast<float>(EffectiveSpinPeriod(periodMs));
}

// Both factors shrink as the period grows: 25 ms gives 1 degree 40 times a second, so 40, while 50
// ms gives 0.5 times 20, so 10.
double SpinDegreesPerSecond(int32_t periodMs) { return SpinStepDegrees(periodMs) * (1000.0 / periodMs); }

double MovesPerSecond(int32_t tickIntervalMs) { return 1000.0 / tickIntervalMs; }

std::string ResolvePictureFile(const char* name) {
    if (std::strcmp(name, DefaultTextureFile) != 0 || OpensAsRegularFile(name)) return name;
    const std::string folder = InstalledDataFolder();
    // Without an installed folder the path stays empty, which skips the file test below.
    const std::string installed = folder.empty() ? folder : JoinPath(folder, DefaultTextureFile);
    if (!installed.empty() && OpensAsRegularFile(installed)) return installed;
    const unsigned char* data = nullptr;
    size_t size = 0;
    return BuiltInPicture(data, size) ? "" : name;
}
