// The Windows file services on real files in a folder of Wine's (or
// Windows') own: what is refused, what is read, and names beyond ASCII.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "picture/JpegDecoder.h"
#include "platform/Files.h"
#include "platform/windows/WideNames.h"
#include "shell/Settings.h"

namespace {

// The process id keeps parallel runs apart, while tests in one process share the folder: a later
// call finds it there, and the failed CreateDirectoryW is ignored. GetTempPathW ends its path with
// a backslash, so the name is appended directly.
std::string TemporaryFolder() {
    wchar_t path[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, path);
    const std::string folder = Utf8Name(path) + "voxtra-files-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryW(WideName(folder).c_str(), nullptr);
    return folder;
}

// Binary mode keeps "\r\n" and "\n" exactly as given, which the settings test relies on. A failed
// ASSERT_NE leaves only this helper, so the calling test runs on.
void WriteBytes(const std::string& name, const std::string& bytes) {
    std::FILE* file = _wfopen(WideName(name).c_str(), L"wb");
    ASSERT_NE(file, nullptr) << name;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Closes the file before answering, so that no handle is left to hinder a later replace or
// overwrite.
bool Opens(const std::string& name) {
    std::FILE* file = OpenRegularFileForReading(name.c_str());
    if (file) std::fclose(file);
    return file != nullptr;
}

TEST(WindowsFiles, DevicesPipesAndFoldersAreRefusedAtOnce) {
    const std::string folder = TemporaryFolder();
    // Device names come bare, in lower case, with an extension and behind a folder, since Windows
    // may resolve any of these to the device.
    for (const std::string& name :
         {std::string("CON"), std::string("NUL"), std::string("nul"), std::string("COM1"), std::string("AUX"),
          std::string("aux.jpg"), JoinPath(folder, "CON"), JoinPath(folder, "aux.jpg"),
          std::string("\\\\.\\pipe\\voxtra"), std::string("\\\\.\\NUL"), folder, std::string("C:\\"),
          std::string("C:"), std::string(""), std::string("missing.jpg")}) {
        SCOPED_TRACE(name);
        // Opening a device or pipe can block, so both calls together must finish within two
        // seconds. The unsigned subtraction stays right when the tick count wraps to zero.
        const DWORD started = GetTickCount();
        EXPECT_FALSE(Opens(name));
        EXPECT_FALSE(RegularFileProblem(name.c_str()).empty());
        EXPECT_LT(GetTickCount() - started, 2000u);
    }
}

TEST(WindowsFiles, NamesBeyondAsciiAreUtf8ThenTheAnsiCodePage) {
    const std::string folder = TemporaryFolder();
    const std::string accented = JoinPath(folder, "caf\xc3\xa9.cfg");           // café, UTF-8
    const std::string japanese = JoinPath(folder, "\xe6\x97\xa5\xe6\x9c\xac.cfg");  // 日本, UTF-8
    WriteBytes(accented, "1\n");
    WriteBytes(japanese, "2\n");
    EXPECT_TRUE(Opens(accented));
    EXPECT_TRUE(Opens(japanese));
    // The same accented name in the ANSI code page (Windows-1252 here): one byte 0xE9.
    if (GetACP() == 1252) {
        // 0xE9 would open a three-byte UTF-8 sequence, but a full stop follows, so the name is not
        // valid UTF-8. Read in code page 1252 it is é and leads to the file written above.
        EXPECT_TRUE(Opens(JoinPath(folder, "caf\xe9.cfg")));
    }
    // The files exist under their real Unicode names.
    EXPECT_NE(GetFileAttributesW((WideName(folder) + L"\\caf\u00e9.cfg").c_str()), INVALID_FILE_ATTRIBUTES);
    // The file name is a wide literal here, so a conversion that garbled names alike for writing
    // and opening would still be caught.
    EXPECT_NE(GetFileAttributesW((WideName(folder) + L"\\\u65e5\u672c.cfg").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsFiles, SettingsAndPicturesReadThroughTheSameOpening) {
    const std::string folder = TemporaryFolder();
    const std::string picture = JoinPath(folder, "\xe6\x97\xa5\xe6\x9c\xac.jpg");
    ASSERT_TRUE(CopyFileW(WideName(VOXTRA_DEFAULT_PICTURE).c_str(), WideName(picture).c_str(), FALSE));
    const std::string settings = JoinPath(folder, SettingsFileName);
    // The picture is the eighth line. Comparing it whole below also shows that the carriage return
    // does not stay on the name.
    WriteBytes(settings, "40\r\n30\r\n0\r\n1\r\n0\r\n1\r\n1\r\n" + picture + "\r\n");
    const SettingsRecord record = ReadSettingsFile(settings.c_str());
    EXPECT_EQ(record.tickIntervalMs, 40);
    EXPECT_EQ(record.spinPeriodMs, 30);
    EXPECT_EQ(record.showGridLines, 0);
    EXPECT_EQ(record.textureFile, picture);
    DecodedPicture decoded;
    std::string reason;
    EXPECT_TRUE(DecodeJpegFile(picture.c_str(), TextureSideCeiling, decoded, reason)) << reason;
    // A device as the picture falls back to the default name, as a folder does.
    WriteBytes(settings, "40\n30\n0\n1\n0\n1\n1\nCON\n");
    EXPECT_EQ(ReadSettingsFile(settings.c_str()).textureFile, DefaultTextureFile);
}

TEST(WindowsFiles, ReplacingKeepsTheOldFileOnFailureAndLeavesNoTemporaryFile) {
    // A subfolder of its own, because the shared one may hold other tests' files, which would
    // upset the count at the end.
    const std::string folder = TemporaryFolder() + "\\replace";
    CreateDirectoryW(WideName(folder).c_str(), nullptr);
    const std::string file = JoinPath(folder, SettingsFileName);
    std::string reason;
    ASSERT_TRUE(ReplaceFileAtomically(file, "first\r\n", reason)) << reason;
    ASSERT_TRUE(ReplaceFileAtomically(file, "second\n", reason)) << reason;
    std::FILE* read = OpenRegularFileForReading(file.c_str());
    ASSERT_NE(read, nullptr);
    // Zero-filled and read one byte short, so the text is always terminated for EXPECT_STREQ.
    char text[32] = {};
    std::fread(text, 1, sizeof text - 1, read);
    std::fclose(read);
    EXPECT_STREQ(text, "second\n");
    // A folder where the file should be: refused with the system's words.
    const std::string blocked = JoinPath(folder, "blocked.cfg");
    CreateDirectoryW(WideName(blocked).c_str(), nullptr);
    EXPECT_FALSE(ReplaceFileAtomically(blocked, "x", reason));
    EXPECT_NE(reason.find("blocked.cfg"), std::string::npos) << reason;
    WIN32_FIND_DATAW found;
    int count = 0;
    HANDLE search = FindFirstFileW((WideName(folder) + L"\\*").c_str(), &found);
    do {
        // Skips the "." and ".." entries that the search also returns.
        if (found.cFileName[0] != L'.') ++count;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    EXPECT_EQ(count, 2);  // the settings file and the folder, nothing else
}

}  // namespace
