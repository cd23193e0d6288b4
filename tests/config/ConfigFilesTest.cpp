// The configuration program's files, without a window: what it writes, how it
// fails, what the saver's loader reads back, and how it judges pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/PictureCheck.h"
#include "config/Preview.h"
#include "platform/Files.h"
#include "shell/Settings.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder that is the working directory while the object lives.
class Folder {
public:
    // The current folder is remembered before it changes, so Folder objects can nest: each
    // destructor returns to the folder that was current when its object was made.
    Folder() : home(fs::current_path()) {
        // A writable array rather than a string literal, because mkdtemp replaces the six X
        // characters in place.
        char pattern[] = "/tmp/voxtra-config-XXXXXX";
        path = mkdtemp(pattern);
        fs::current_path(path);
    }
    // Steps out of the folder before deleting it, and gives the owner all permissions back so that
    // a mode changed by a test cannot block the removal.
    ~Folder() {
        fs::current_path(home);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(path);
    }
    // Lists the top level only, sorted because directory_iterator promises no order and the tests
    // compare whole vectors.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path home, path;
};

// Binary mode keeps every byte, so a stray carriage return would show. A file that cannot be
// opened reads as an empty string.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

SettingsRecord ReadBack() { return ReadSettingsFile(SettingsFileName); }

TEST(ConfigFiles, WrittenFilesReadBackThroughTheLoader) {
    const SettingsRecord defaults;
    SettingsRecord extremes{INT32_MAX, INT32_MIN, 0, 0, 0, 0, 0, "pic.jpg"};
    // Switch values other than 0 and 1, and the space at the end of the name, must survive the
    // round trip unchanged.
    SettingsRecord odd{-5, -1, -2, 7, INT32_MIN, 1, 2, "pic.jpg "};
    SettingsRecord nested{0, 1, 1, 0, 1, 0, 1, "pictures/a b.jpeg"};
    // At 244 characters the name stays within the 255 bytes that common file systems allow for one
    // path component, so the picture can really be created.
    const std::string longName = std::string(240, 'n') + ".jpg";  // 244 characters
    SettingsRecord longest{50, 25, 1, 1, 1, 1, 1, longName};
    for (const SettingsRecord& record : {defaults, extremes, odd, nested, longest}) {
        SCOPED_TRACE(record.textureFile);
        Folder folder;
        fs::create_directories("pictures");
        // The named picture is put in place before the settings are read back. The nested name
        // needs the pictures folder made just above, or the stream would fail to open.
        if (record.textureFile != DefaultTextureFile) std::ofstream(record.textureFile) << "x";
        std::string reason;
        ASSERT_TRUE(ReplaceFileAtomically(SettingsFileName, FormatSettings(record), reason)) << reason;
        const std::string text = Read(SettingsFileName);
        // Seven numbers and the picture name make eight lines, and the last one is ended by a
        // newline too.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_TRUE(ReadBack() == record) << text;
    }
    EXPECT_EQ(FormatSettings(defaults), "50\n25\n1\n1\n1\n1\n1\ndefault.JPG\n");
}

TEST(ConfigFiles, ReplacingKeepsModeAndLinksAndLeavesNoTemporaryFile) {
    Folder folder;
    std::string reason;
    std::ofstream("old.cfg") << "old\n";
    // 0640 differs from the mode a new file commonly gets (0644 under umask 022), so a replacement
    // that did not carry the mode over would be noticed.
    fs::permissions("old.cfg", fs::perms(0640));
    ASSERT_TRUE(ReplaceFileAtomically("old.cfg", "new\n", reason)) << reason;
    EXPECT_EQ(Read("old.cfg"), "new\n");
    EXPECT_EQ(fs::status("old.cfg").permissions(), fs::perms(0640));

    fs::create_directory("real");
    std::ofstream("real/3dvoxtrass.cfg") << "old\n";
    // The relative target is resolved from the link's own folder. Replacing must change the file
    // behind the link and leave the link itself in place.
    fs::create_symlink("real/3dvoxtrass.cfg", SettingsFileName);
    ASSERT_TRUE(ReplaceFileAtomically(SettingsFileName, "through\n", reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(SettingsFileName));
    EXPECT_EQ(Read("real/3dvoxtrass.cfg"), "through\n");
    // Comparing the complete list also catches a temporary file left behind under whatever name.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"3dvoxtrass.cfg", "old.cfg", "real"}));
    EXPECT_EQ(fs::directory_iterator("real")->path().filename(), "3dvoxtrass.cfg");
}

// Each case makes a replacement impossible, then checks that the call reports a one-line reason
// and that the folder lists the same names as before.
TEST(ConfigFiles, FailedWritesLeaveEverythingAsItWas) {
    struct Case {
        const char* name;
        void (*make)();
        const char* reasonHas;
    };
    // The expected fragments come from the system's error texts for EISDIR and ENOENT. The lambdas
    // use relative names, so a Folder must already be the working directory when they run.
    const Case cases[] = {
        {"a directory where the file should be", [] { fs::create_directories("3dvoxtrass.cfg/inside"); },
         "Is a directory"},
        {"a link to a missing folder", [] { fs::create_symlink("gone/3dvoxtrass.cfg", SettingsFileName); },
         "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        c.make();
        const std::vector<std::string> before = folder.Names();
        std::string reason;
        EXPECT_FALSE(ReplaceFileAtomically(SettingsFileName, "new\n", reason));
        EXPECT_NE(reason.find(c.reasonHas), std::string::npos) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos);
        EXPECT_EQ(folder.Names(), before);
    }
}

// A null result means the name is accepted. The limit lies between 255 and 256 characters; line
// breaks are refused because the name has to fit on one line of the settings file, while a space
// at the end is allowed.
TEST(ConfigFiles, PictureNamesTheFileCannotHoldAreRefused) {
    EXPECT_EQ(PictureNameProblem("default.JPG"), nullptr);
    EXPECT_EQ(PictureNameProblem("pic.jpg "), nullptr);
    EXPECT_EQ(PictureNameProblem(std::string(255, 'a')), nullptr);
    EXPECT_NE(PictureNameProblem(std::string(256, 'a')), nullptr);
    EXPECT_NE(PictureNameProblem("two\nlines.jpg"), nullptr);
    EXPECT_NE(PictureNameProblem("carriage\r.jpg"), nullptr);
    EXPECT_NE(PictureNameProblem(""), nullptr);
}

TEST(ConfigFiles, ThePreviewDraftNamesThePictureTheSaverWouldWear) {
    Folder work;
    const std::string here = work.path.string();
    // Making this second Folder moves the working directory into it. Files meant for the first one
    // are therefore written through work.path, and both folders are passed as full paths.
    Folder draft;
    const std::string there = draft.path.string();
    // Nothing in the working folder: the saver's own fallback.
    EXPECT_EQ(DraftPictureName("pic.jpg", here, there), DefaultTextureFile);
    // The default now exists but pic.jpg still does not, so the fallback is named by its full path
    // in the working folder.
    std::ofstream(work.path / DefaultTextureFile) << "x";
    EXPECT_EQ(DraftPictureName("pic.jpg", here, there), here + "/default.JPG");
    std::ofstream(work.path / "pic.jpg ") << "x";
    EXPECT_EQ(DraftPictureName("pic.jpg ", here, there), here + "/pic.jpg ");
    // An absolute name is kept as it is, whatever base folder is passed with it.
    EXPECT_EQ(DraftPictureName(here + "/pic.jpg ", "/", there), here + "/pic.jpg ");
    // Too long a path for the file: a link in the draft folder stands in.
    fs::path deep = work.path;
    // Six levels of 50 characters plus a separator add 306 characters, which is past 255 in total
    // while each component stays short enough to create.
    for (int i = 0; i < 6; ++i) deep /= std::string(50, 'd');
    fs::create_directories(deep);
    std::ofstream(deep / "far.jpg") << "x";
    const std::string far = (deep / "far.jpg").string();
    ASSERT_GT(far.size(), 255u);
    EXPECT_EQ(DraftPictureName(far, here, there), "picture");
    // The link holds the full path, so it leads to the picture from any working directory.
    EXPECT_EQ(fs::read_symlink(draft.path / "picture"), far);
}

// A dialog killed outright leaves its preview folder behind; the next one
// to make a folder removes the folders of dialogs that no longer run, and
// only those.
TEST(ConfigFiles, FoldersOfDialogsThatNoLongerRunAreRemoved) {
    Folder temp;
    const char* previous = std::getenv("TMPDIR");
    // Copied into a string at once, since the pointer from getenv may no longer be valid after
    // setenv changes the variable.
    const std::string restore = previous ? previous : "";
    setenv("TMPDIR", temp.path.c_str(), 1);
    // The child leaves through _exit, so it runs none of the test program's cleanup. Waiting for
    // it matters: an unreaped child keeps its process number, which would still look like a
    // running dialog.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const fs::path abandoned = temp.path / ("3dvoxtra-preview-" + std::to_string(gone) + "-a1b2c3");
    // The parent process is still running while the test does, so its number stands for a live
    // dialog.
    const fs::path running = temp.path / ("3dvoxtra-preview-" + std::to_string(getppid()) + "-d4e5f6");
    // It carries the dead process's number but another prefix, so it must be left alone.
    const fs::path other = temp.path / ("other-" + std::to_string(gone) + "-x");
    for (const fs::path& folder : {abandoned, running, other}) {
        fs::create_directory(folder);
        std::ofstream(folder / SettingsFileName) << "50\n";
        fs::create_symlink("/nowhere", folder / "picture");
    }
    {
        PrivateFolder fresh;
        std::string reason;
        ASSERT_TRUE(fresh.Make("3dvoxtra-preview-", reason)) << reason;
        EXPECT_FALSE(fs::exists(abandoned));
        EXPECT_TRUE(fs::exists(running / SettingsFileName));
        EXPECT_TRUE(fs::exists(other / SettingsFileName));
        EXPECT_EQ(fs::path(fresh.Path()).parent_path(), temp.path);
    }
    // A variable that was unset is removed again rather than left as an empty string, which is a
    // different state for later tests.
    if (previous)
        setenv("TMPDIR", restore.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(ConfigFiles, PicturesAreJudgedByTheSaversDecoder) {
    Folder folder;
    struct Case {
        const char* name;
        bool usable;
        const char* says;
    };
    // The working directory has already moved, so the path in the macro has to be absolute for the
    // copy to find its source.
    fs::copy_file(VOXTRA_DEFAULT_PICTURE, DefaultTextureFile);
    fs::copy_file(VOXTRA_DEFAULT_PICTURE, "copy.jpg");
    std::ofstream("garbage.jpg") << "this is not a JPEG picture";
    fs::create_directory("folder.jpg");
    // A missing picture is reported with the default picture, which exists here, while an
    // undecodable one is reported as plain grey. Neither counts as usable.
    const Case cases[] = {
        {"default.JPG", true, "256 x 256"},
        {"copy.jpg", true, "256 x 256"},
        {"missing.jpg", false, "default picture"},
        {"folder.jpg", false, "not a regular file"},
        {"garbage.jpg", false, "plain grey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureVerdict verdict = JudgePicture(c.name);
        EXPECT_EQ(verdict.usable, c.usable);
        EXPECT_NE(verdict.message.find(c.says), std::string::npos) << verdict.message;
        // Three bytes per pixel, for unusable verdicts too: 256 x 256 gives 196608. The cast comes
        // first so that the product is computed as size_t.
        EXPECT_EQ(verdict.picture.pixels.size(), size_t(verdict.picture.width) * verdict.picture.height * 3);
    }
    // No copy here, and none installed beside the test.
    fs::remove(DefaultTextureFile);
    // With the default itself gone there is no picture left to fall back on, so the message
    // changes to plain grey.
    const PictureVerdict missing = JudgePicture(DefaultTextureFile);
    EXPECT_FALSE(missing.usable);
    EXPECT_NE(missing.message.find("plain grey"), std::string::npos) << missing.message;
}

}  // namespace
