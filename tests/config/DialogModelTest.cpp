// The settings dialog without its window, on Linux and under Wine: the rules
// of its values, the naming of a chosen picture, and what it saves and says,
// in a real working folder.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "config/DialogModel.h"
#include "platform/Files.h"
#include "shell/Settings.h"

namespace {

namespace fs = std::filesystem;

// Taken whole before any test moves the working directory (under Wine a name
// from / means the current drive's root).
const fs::path Picture = fs::absolute(VOXTRA_DEFAULT_PICTURE);

// A fresh folder that is the working directory while the object lives.
class Folder {
public:
    // Uses only the standard library, so it works on Linux and under Wine alike. The counter
    // separates folders within one run, and the clock value separates runs.
    Folder() : home(fs::current_path()) {
        static int count = 0;
        path = fs::temp_directory_path() / ("voxtra-model-" + std::to_string(++count) + "-" +
                                             std::to_string(fs::file_time_type::clock::now().time_since_epoch().count()));
        fs::create_directories(path);
        fs::current_path(path);
    }
    // The working directory must move away first, since Windows refuses to delete a folder that is
    // some process's current one.
    ~Folder() {
        fs::current_path(home);
        fs::remove_all(path);
    }
    std::string Name() const { return path.string(); }
    fs::path home, path;
};

// Binary mode stops Windows from turning line ends into a plain newline, so the comparison sees
// the bytes as written.
std::string Bytes(const char* file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SettingsRecord WithSpin(int32_t period) {
    SettingsRecord record;
    record.spinPeriodMs = period;
    return record;
}

// Each commit starts from the value the one before it left, so the order within a case matters.
// The returned value and the record must agree after every commit.
TEST(DialogModel, TheSpinPeriodStepsThroughZeroAndATypedZeroLikewise) {
    struct Case {
        int32_t loaded;
        std::vector<int64_t> committed;
        std::vector<int32_t> held;
    };
    // With 1 loaded, the first 0 gives -1 and the second, now starting from -1, gives 1. Commits
    // are 64 bits wide so that numbers beyond the 32-bit range arrive whole and are clamped to its
    // ends.
    const Case cases[] = {
        {2, {1, 0, -1}, {1, -1, -1}},                    // stepping down passes 0 to go backward
        {-2, {-1, 0, 1}, {-1, 1, 1}},                    // and up to go forward
        {1, {0, 0}, {-1, 1}},                            // 0 typed twice turns each time
        {25, {0}, {DefaultSpinPeriodMs}},                // 0 from afar is the default
        {-300, {0}, {DefaultSpinPeriodMs}},
        {7, {int64_t(INT32_MAX) + 5, int64_t(INT32_MIN) - 5}, {INT32_MAX, INT32_MIN}},
    };
    for (const Case& c : cases) {
        DialogModel model(".");
        model.Load(WithSpin(c.loaded));
        for (size_t i = 0; i < c.committed.size(); ++i) {
            SCOPED_TRACE("loaded " + std::to_string(c.loaded) + ", commit " + std::to_string(c.committed[i]));
            EXPECT_EQ(model.CommitSpin(c.committed[i]), c.held[i]);
            EXPECT_EQ(model.Record().spinPeriodMs, c.held[i]);
        }
    }
    DialogModel model(".");
    model.Load(WithSpin(40));
    // The note follows the rule of a commit: with 40 held, 0 is far away and reads as the default,
    // while -5 stands for itself.
    EXPECT_EQ(model.SpinNoteFor(0), SpinNote(DefaultSpinPeriodMs));
    EXPECT_EQ(model.SpinNoteFor(-5), SpinNote(-5));
}

// The floor is the lower of zero and the loaded value. With -20 loaded, -30 is raised to -20 but
// -10 is kept.
TEST(DialogModel, ThePauseGoesNoLowerThanZeroOrWhatTheFileHeld) {
    DialogModel model(".");
    SettingsRecord negative;
    negative.tickIntervalMs = -20;
    model.Load(negative);
    EXPECT_EQ(model.TickFloor(), -20);
    EXPECT_EQ(model.CommitTick(-30), -20);
    EXPECT_EQ(model.CommitTick(-10), -10);
    // Widened before adding, because INT32_MAX + 1 would overflow in plain int.
    EXPECT_EQ(model.CommitTick(int64_t(INT32_MAX) + 1), INT32_MAX);
    // Loading again sets the floor anew: it rises from -20 to 0, and -1 now becomes 0.
    model.Load(SettingsRecord());
    EXPECT_EQ(model.TickFloor(), 0);
    EXPECT_EQ(model.CommitTick(-1), 0);
    EXPECT_EQ(model.Record().tickIntervalMs, 0);
    EXPECT_EQ(model.TickNoteFor(-7), TickNote(0));
    EXPECT_EQ(model.TickNoteFor(100), TickNote(100));
}

TEST(DialogModel, SwitchesKeepTheirValuesUntilToggled) {
    DialogModel model(".");
    // None of the five switch values is 1 and only one is 0, so reading a switch as on for any
    // nonzero value is told apart from comparing it with 1.
    const SettingsRecord odd{50, 25, -2, 7, 0, INT32_MIN, 3, "pic.jpg"};
    model.Load(odd);
    EXPECT_EQ(model.Record(), odd);
    const bool shown[SwitchCount] = {true, true, false, true, true};
    for (Switch s : AllSwitches) EXPECT_EQ(model.SwitchOn(s), shown[SwitchIndex(s)]) << SwitchIndex(s);
    model.Toggle(Switch::GridLines, true);
    model.Toggle(Switch::SpinY, true);
    model.Toggle(Switch::Textures, false);
    // A toggle writes exactly 1 or 0, even to a switch that was already on with another value. The
    // two switches left untouched keep their odd numbers.
    SettingsRecord expected = odd;
    expected.showGridLines = 1;
    expected.spinAboutY = 1;
    expected.texturesEnabled = 0;
    EXPECT_EQ(model.Record(), expected);
    // A new load drops all earlier toggles.
    model.Load(SettingsRecord());
    EXPECT_EQ(model.Record(), SettingsRecord());
}

// The test creates none of these files, so the naming is worked out from the paths alone.
TEST(DialogModel, AChosenPictureIsNamedRelativeInsideTheFolderAndAbsoluteOutside) {
    Folder here;
    const std::string folder = here.Name();
    // The temporary folder is the parent of the working folder, so this path shares a long
    // beginning with it and still lies outside.
    const std::string outside = JoinPath(fs::temp_directory_path().string(), "elsewhere.jpg");
    const std::pair<std::string, std::string> cases[] = {
        {JoinPath(folder, "pic.jpg"), "pic.jpg"},
        {JoinPath(JoinPath(folder, "sub"), "my pic.jpg"), JoinPath("sub", "my pic.jpg")},
        {outside, outside},
        // A sibling whose name begins with the folder's is outside.
        {JoinPath(folder + "-next", "pic.jpg"), JoinPath(folder + "-next", "pic.jpg")},
#ifdef _WIN32
        // Windows compares names without case.
        {JoinPath(folder, "PIC.JPG"), "PIC.JPG"},
#endif
    };
    for (const auto& [file, name] : cases) {
        SCOPED_TRACE(file);
        DialogModel model(folder);
        model.Load(SettingsRecord());
        DialogMessage refusal;
        EXPECT_TRUE(model.ChoosePicture(file, refusal));
        EXPECT_EQ(model.Picture(), name);
        // PictureFile undoes the shortening: a relative name is joined to the folder again, and an
        // absolute one is returned as it stands.
        EXPECT_EQ(model.PictureFile(), IsAbsolutePath(name) ? name : JoinPath(folder, name));
    }
}

TEST(DialogModel, NamesTheFileCannotHoldAreRefusedAndThePictureStays) {
    Folder here;
    DialogModel model(here.Name());
    model.Load(SettingsRecord());
    // One name would break the line format, and the other is one character over SettingsLineMax
    // once the folder is taken off.
    for (const std::string& name : {JoinPath(here.Name(), "two\nlines.jpg"),
                                    JoinPath(here.Name(), std::string(SettingsLineMax + 1, 'p'))}) {
        DialogMessage refusal;
        EXPECT_FALSE(model.ChoosePicture(name, refusal));
        EXPECT_STREQ(refusal.title, RefusedTitle);
        EXPECT_EQ(refusal.text, "This picture cannot be chosen.");
        // The problem is judged on the name relative to the folder, so the folder's length plus
        // one separator is cut off before asking for the expected text.
        EXPECT_EQ(refusal.detail, std::string(PictureNameProblem(name.substr(here.Name().size() + 1))) +
                                      "; the picture stays default.JPG.");
        EXPECT_EQ(model.Picture(), DefaultTextureFile);
    }
    EXPECT_EQ(model.RefuseUnwritableName().detail, std::string(PictureNotUtf8) + "; the picture stays default.JPG.");
}

TEST(DialogModel, TheVerdictSaysWhenTexturesAreOff) {
    Folder here;
    // Picture was made absolute before the working directory moved, so it still leads to the
    // source here.
    fs::copy_file(Picture, here.path / "pic.jpg");
    DialogModel model(here.Name());
    model.Load(SettingsRecord{50, 25, 1, 1, 1, 1, 1, "pic.jpg"});
    const PictureVerdict on = model.JudgedPicture();
    EXPECT_TRUE(on.usable);
    // JudgePicture resolves the bare name in the working directory, which is the same folder the
    // model was given, so both judge one file.
    EXPECT_EQ(on.message, JudgePicture("pic.jpg").message);
    model.Toggle(Switch::Textures, false);
    const PictureVerdict off = model.JudgedPicture();
    EXPECT_TRUE(off.usable);
    // Switching textures off only puts a sentence in front of the verdict; the picture is still
    // judged and stays usable.
    EXPECT_EQ(off.message, "Textures are off, so no picture is shown. " + on.message);
}

TEST(DialogModel, SavingWritesWhatTheLoaderReadsOrSaysWhyNot) {
    {
        Folder here;
        // A word where a number belongs, and only three of the eight lines. The model must end up
        // with the same record as the loader does from such a file.
        std::ofstream(SettingsFileName, std::ios::binary) << "fast\n0\n-2\n";
        DialogModel model(here.Name());
        model.LoadFile();
        EXPECT_EQ(model.Record(), ReadSettingsFile());
        model.CommitSpin(0);
        model.Toggle(Switch::SpinX, false);
        DialogMessage failure;
        ASSERT_TRUE(model.Save(failure));
        // The bytes are checked first and the loader second, so a wrong file and a wrong reading
        // fail on different lines.
        EXPECT_EQ(Bytes(SettingsFileName), FormatSettings(model.Record()));
        EXPECT_EQ(ReadSettingsFile(), model.Record());
    }
    {
        Folder here;
        // A directory under the settings file's name makes the save fail on both systems, without
        // relying on permissions.
        fs::create_directory(SettingsFileName);
        DialogModel model(here.Name());
        model.LoadFile();
        DialogMessage failure;
        EXPECT_FALSE(model.Save(failure));
        EXPECT_STREQ(failure.title, SaveFailedTitle);
        EXPECT_EQ(failure.text, "The settings were not saved.");
        const std::string start = std::string("The file ") + SettingsFileName + " was left as it was: ";
        // Only the beginning is compared, because the reason that follows it comes from the system
        // and may differ between Linux and Wine.
        EXPECT_EQ(failure.detail.compare(0, start.size(), start), 0) << failure.detail;
        EXPECT_TRUE(fs::is_directory(SettingsFileName));
        EXPECT_EQ(model.SettingsFileLine(), "Settings file: " + JoinPath(here.Name(), SettingsFileName));
    }
}

TEST(DialogModel, MessagesAboutThePreviewAndTheDisplay) {
    EXPECT_EQ(NoPreviewNote("no saver"), "No preview: no saver");
    const DialogMessage message = NoPreviewMessage("no saver");
    // Titles are C strings, so their characters are compared rather than their addresses.
    EXPECT_STREQ(message.title, NoPreviewTitle);
    EXPECT_EQ(message.text, "The preview cannot run: no saver.");
    EXPECT_EQ(NoDisplayMessage(nullptr), "3DVoxtraSSConfig.exe: cannot open the X display; nothing was changed");
    // An empty display name gives the same text as a null one; otherwise the message would show a
    // pair of empty quotes.
    EXPECT_EQ(NoDisplayMessage(""), "3DVoxtraSSConfig.exe: cannot open the X display; nothing was changed");
    EXPECT_EQ(NoDisplayMessage(":9"), "3DVoxtraSSConfig.exe: cannot open the X display \":9\"; nothing was changed");
}

}  // namespace
