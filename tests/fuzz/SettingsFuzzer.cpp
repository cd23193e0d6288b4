// The settings loader on arbitrary bytes as the settings file. Each input is
// written to the settings file in a private working directory, the settings
// stream is reopened on it and LoadSettings runs. The values must be what an
// independent reading of the same bytes gives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/ProcessObjects.h"
#include "shell/Settings.h"
#include "shell/SettingsLoader.h"

namespace {

int startDir = -1;      // where libFuzzer runs and writes its findings
std::string workDir;    // holds the settings file and one picture

[[noreturn]] void Fail(const std::string& what) {
    if (fchdir(startDir) != 0) std::perror("fchdir");
    std::fprintf(stderr, "settings: %s\n", what.c_str());
    std::abort();
}

// Splits the bytes into lines as the loader must: a line ends at a line feed
// (not stored) or after 255 characters; a carriage return right before a
// line feed is dropped. A line is absent when the file ends before any of it.
std::vector<std::string> ReferenceLines(const uint8_t* data, size_t size, size_t wanted) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (lines.size() < wanted) {
        std::string line;
        bool ended = false;
        while (line.size() < 255 && i < size) {
            if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
            const char c = static_cast<char>(data[i++]);
            if (c == '\n') {
                ended = true;
                break;
            }
            line.push_back(c);
        }
        if (line.empty() && !ended) break;
        lines.push_back(line);
    }
    return lines;
}

// atoi's reading of a line (leading white space, a sign, then digits up to
// the first other character; a zero byte ends the line), clamped to the
// signed 32-bit range.
int32_t ReferenceNumber(const std::string& line) {
    const std::string text = line.c_str();
    size_t i = 0;
    while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) != nullptr) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) value = limit;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool IsReadableRegularFile(const std::string& name) {
    struct stat info;
    return !name.empty() && stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(name.c_str(), R_OK) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char pattern[] = "/tmp/voxtra-settings-fuzz-XXXXXX";
    if (startDir < 0 || mkdtemp(pattern) == nullptr) std::abort();
    workDir = pattern;
    // Relative picture names are looked up beside the settings file; one
    // picture exists there, so that names that resolve are tried too.
    if (std::FILE* f = std::fopen((workDir + "/pic.jpg").c_str(), "wb")) std::fclose(f);
    std::atexit([] {
        std::remove((workDir + "/" + SettingsFileName).c_str());
        std::remove((workDir + "/pic.jpg").c_str());
        rmdir(workDir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (chdir(workDir.c_str()) != 0) Fail("cannot enter " + workDir);
    std::FILE* out = std::fopen(SettingsFileName, "wb");
    if (out == nullptr || (size != 0 && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0)
        Fail("cannot write the settings file");

    // The record as it is at start-up; the name storage starts full of
    // garbage, so a name the loader does not terminate shows.
    char* const storage = settings.textureFile;
    settings = Settings();
    settings.textureFile = storage;
    std::memset(storage, 'Z', TextureFileCapacity - 1);
    storage[TextureFileCapacity - 1] = '\0';
    viewState = ViewState();

    settingsStream.Reopen(SettingsFileName);
    LoadSettings();
    settingsStream.Close();

    const std::vector<std::string> lines = ReferenceLines(data, size, 8);
    const Settings defaults;
    const int32_t defaultsByLine[7] = {defaults.tickIntervalMs, defaults.spinPeriodMs,
                                       ViewState().showGridLines, defaults.spinAboutX,
                                       defaults.spinAboutY, defaults.spinAboutZ,
                                       defaults.texturesEnabled};
    const int32_t got[7] = {settings.tickIntervalMs, settings.spinPeriodMs, viewState.showGridLines,
                            settings.spinAboutX,     settings.spinAboutY,   settings.spinAboutZ,
                            settings.texturesEnabled};
    for (size_t n = 0; n < 7; ++n) {
        // A line the file does not have keeps its default.
        int32_t want = n < lines.size() ? ReferenceNumber(lines[n]) : defaultsByLine[n];
        if (n == 1 && want == 0) want = defaults.spinPeriodMs;  // a period of 0 reads as 25
        if (got[n] != want)
            Fail("line " + std::to_string(n + 1) + " reads as " + std::to_string(got[n]) + ", want " +
                 std::to_string(want));
    }

    if (settings.textureFile != storage) Fail("picture name storage replaced");
    const size_t length = strnlen(storage, TextureFileCapacity);
    if (length > 255) Fail("picture name of " + std::to_string(length) + " characters");
    std::string want = DefaultTextureFile;
    if (lines.size() > 7) {
        const std::string named = lines[7].c_str();  // a zero byte ends the name
        if (IsReadableRegularFile(named)) want = named;
    }
    if (want != storage) Fail("picture name \"" + std::string(storage) + "\", want \"" + want + "\"");

    if (fchdir(startDir) != 0) Fail("cannot return to the starting directory");
    return 0;
}
