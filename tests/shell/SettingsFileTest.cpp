// The settings file read from a real working directory, one fresh temporary
// folder per case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/ProcessObjects.h"
#include "shell/Settings.h"
#include "shell/SettingsLoader.h"

namespace {

namespace fs = std::filesystem;

// What a load should produce, or did produce. The numbers stand in the order of the file's first
// seven lines and the picture name comes last; the brace lists below depend on this order.
struct Values {
    int32_t tickIntervalMs, spinPeriodMs, showGridLines, spinAboutX, spinAboutY, spinAboutZ,
        texturesEnabled;
    std::string textureFile;
};

// Things a picture name can point to that are not regular files. Opening a FIFO for reading
// normally waits for a writer, so a loader that simply opened it would hang the test.
enum class Extra { None, PictureDirectory, PictureFifo };

struct Case {
    const char* name;
    bool hasFile;
    std::string content;
    std::vector<std::string> pictures;  // files made beside the settings file
    Extra extra;
    Values expected;
};

const Values defaults = {50, 25, 1, 1, 1, 1, 1, "default.JPG"};
// The second line reads as 30: the letters after the digits are ignored.
const std::string numbers = "40\n30ms\n0\n1\n0\n1\n0\n";  // every field off its default

// Gathers the result from both places it goes to: the grid line switch lives in the view state,
// the rest in the settings. The name becomes a std::string, so that text is compared and not
// addresses.
Values Loaded() {
    return {settings.tickIntervalMs, settings.spinPeriodMs, viewState.showGridLines,
            settings.spinAboutX,     settings.spinAboutY,   settings.spinAboutZ,
            settings.texturesEnabled, settings.textureFile};
}

void ExpectValues(const Values& got, const Values& want) {
    EXPECT_EQ(got.tickIntervalMs, want.tickIntervalMs);
    EXPECT_EQ(got.spinPeriodMs, want.spinPeriodMs);
    EXPECT_EQ(got.showGridLines, want.showGridLines);
    EXPECT_EQ(got.spinAboutX, want.spinAboutX);
    EXPECT_EQ(got.spinAboutY, want.spinAboutY);
    EXPECT_EQ(got.spinAboutZ, want.spinAboutZ);
    EXPECT_EQ(got.texturesEnabled, want.texturesEnabled);
    EXPECT_EQ(got.textureFile, want.textureFile);
}

TEST(SettingsFile, ReadFromTheWorkingDirectory) {
    const Values written = {40, 30, 0, 1, 0, 1, 0, "pic.jpg"};
    // A line without a leading number reads as 0, which the tick interval keeps but the spin
    // period turns into 25. A name that leads to no regular file falls back to default.JPG. In the
    // split line case 253 spaces and "70" make 255 characters, so "80" becomes the spin period and
    // each later line sets the field after the one it would normally set.
    const Case cases[] = {
        {"no file: defaults", false, "", {}, Extra::None, defaults},
        {"complete file, existing picture", true, numbers + "pic.jpg\n", {"pic.jpg"}, Extra::None, written},
        {"missing picture", true, numbers + "gone.jpg\n", {}, Extra::None,
         {40, 30, 0, 1, 0, 1, 0, "default.JPG"}},
        {"CR-LF line ends", true, "40\r\n30ms\r\n0\r\n1\r\n0\r\n1\r\n0\r\npic.jpg\r\n", {"pic.jpg"},
         Extra::None, written},
        {"name line without a line feed", true, numbers + "pic.jpg", {"pic.jpg"}, Extra::None, written},
        {"trailing space belongs to the name", true, numbers + "pic.jpg \n", {"pic.jpg"}, Extra::None,
         {40, 30, 0, 1, 0, 1, 0, "default.JPG"}},
        {"trailing space names its own file", true, numbers + "pic.jpg \n", {"pic.jpg "}, Extra::None,
         {40, 30, 0, 1, 0, 1, 0, "pic.jpg "}},
        {"first line starts with a letter", true, "fast\n25\n1\n1\n1\n1\n1\ndefault.JPG\n", {}, Extra::None,
         {0, 25, 1, 1, 1, 1, 1, "default.JPG"}},
        {"huge numbers clamp", true, "99999999999999\n-99999999999999\n1\n1\n1\n1\n1\n", {}, Extra::None,
         {INT32_MAX, INT32_MIN, 1, 1, 1, 1, 1, "default.JPG"}},
        {"spin period 0 reads as 25", true, "50\n0\n1\n1\n1\n1\n1\n", {}, Extra::None, defaults},
        {"picture name is a directory", true, numbers + "picdir\n", {}, Extra::PictureDirectory,
         {40, 30, 0, 1, 0, 1, 0, "default.JPG"}},
        {"picture name is a FIFO nobody writes to", true, numbers + "picfifo\n", {}, Extra::PictureFifo,
         {40, 30, 0, 1, 0, 1, 0, "default.JPG"}},
        // 253 spaces and "70" fill the first 255 characters; "80" is read as the second line.
        {"a line over 255 characters is split", true,
         std::string(253, ' ') + "7080\n0\n1\n1\n0\n1\npic.jpg\n", {"pic.jpg"}, Extra::None,
         {70, 80, 0, 1, 1, 0, 1, "pic.jpg"}},
    };

    const fs::path home = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A writable array, since mkdtemp replaces the X's in place with the name it chose.
        char pattern[] = "/tmp/voxtra-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const fs::path dir = pattern;
        fs::current_path(dir);
        // The temporary stream is closed at the end of this statement, so the whole content is on
        // disk before the loader reads it.
        if (c.hasFile) std::ofstream(SettingsFileName, std::ios::binary) << c.content;
        for (const std::string& picture : c.pictures) std::ofstream(picture) << "not really a picture";
        if (c.extra == Extra::PictureDirectory) fs::create_directory("picdir");
        if (c.extra == Extra::PictureFifo) {
            ASSERT_EQ(mkfifo("picfifo", 0600), 0);
        }

        // Start from values that are no default, so that every field is seen to be set.
        settings.tickIntervalMs = settings.spinPeriodMs = viewState.showGridLines = -9;
        settings.spinAboutX = settings.spinAboutY = settings.spinAboutZ = settings.texturesEnabled = -9;
        // A name no case expects, so a fallback that merely left the old name in place would show.
        std::strcpy(settings.textureFile, "stale");

        // The stream has to be reopened after the change of folder and before the load, because
        // the relative name now means this case's file, or none at all.
        settingsStream.Reopen(SettingsFileName);
        LoadSettings();
        ExpectValues(Loaded(), c.expected);

        // Leave the folder before deleting it, so that the process never has a removed working
        // directory.
        fs::current_path(home);
        fs::remove_all(dir);
    }
    // The settings and their stream are shared by the whole process, so the last case's file and
    // values are not left for tests that run later.
    settingsStream.Close();
    ApplyDefaultSettings();
}

}  // namespace
